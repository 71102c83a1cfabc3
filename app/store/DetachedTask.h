#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace ferrolune {

// The outcome of work done off the main thread: a value or the exception it threw.
template <typename T> struct DetachedResult
{
    std::optional<T> value;
    std::exception_ptr error;

    // The value, or the exception rethrown.
    T take()
    {
        if (error)
            std::rethrow_exception(error);
        return std::move(*value);
    }
};

// Runs `work` on the worker pool and hands its result to `deliver` on `receiver`'s thread,
// only while `receiver` lives. The caller's deliver compares the generation or operation id it
// captured with the current one and drops a stale result.
template <typename T>
void runDetached(QObject* receiver, std::function<T()> work, std::function<void(DetachedResult<T>)> deliver)
{
    // The worker posts to a relay that only the delivery deletes, never to `receiver`: its own
    // thread may delete it between a check on the worker and the post. `receiver` is looked at
    // only on its own thread.
    auto* relay = new QObject;
    if (receiver)
        relay->moveToThread(receiver->thread());
    QPointer<QObject> target(receiver);
    QThreadPool::globalInstance()->start(
        [relay, target, work = std::move(work), deliver = std::move(deliver)]() mutable {
            auto result = std::make_shared<DetachedResult<T>>();
            try {
                result->value = work();
            } catch (...) {
                result->error = std::current_exception();
            }
            QMetaObject::invokeMethod(
                relay,
                [relay, target, result, deliver = std::move(deliver)] {
                    // Qt allows the receiver of a queued call to be deleted inside it.
                    delete relay;
                    if (target)
                        deliver(std::move(*result));
                },
                Qt::QueuedConnection);
        });
}

// Signals the end of one detached job to the coroutine awaiting it.
class DetachedSignal final : public QObject
{
    Q_OBJECT

public:
    DetachedSignal() = default;
    Q_DISABLE_COPY_MOVE(DetachedSignal)

Q_SIGNALS:
    void finished();
};

// Awaits `work` run on the worker pool; resumes on the calling (main) thread and rethrows what
// the work threw.
template <typename T> QCoro::Task<T> awaitDetached(std::function<T()> work)
{
    DetachedSignal done;
    auto outcome = std::make_shared<DetachedResult<T>>();
    runDetached<T>(&done, std::move(work), [outcome, &done](DetachedResult<T> result) {
        *outcome = std::move(result);
        Q_EMIT done.finished();
    });
    co_await qCoro(&done, &DetachedSignal::finished);
    co_return outcome->take();
}

} // namespace ferrolune
