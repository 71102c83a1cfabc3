#include "core/connections/LocalDirectoryReadWorker.h"

#include "core/sessions/gate/DirectoryReadGate.h"

#include <QMetaObject>
#include <QPointer>

namespace ferrolune {

LocalDirectoryReadWorker::LocalDirectoryReadWorker(std::shared_ptr<const LocalDirectoryReadSource> source,
                                                   Clock uptime)
    : m_source(std::move(source)), m_uptime(std::move(uptime)), m_context(new QObject)
{
    m_thread.setObjectName(QStringLiteral("LocalDirectoryReadWorker"));
    m_context->moveToThread(&m_thread);
    m_thread.start(QThread::LowPriority);
}

LocalDirectoryReadWorker::~LocalDirectoryReadWorker()
{
    m_thread.quit();
    m_thread.wait();
    // The thread has ended: its pending reads are dropped with the context.
    delete m_context;
}

void LocalDirectoryReadWorker::read(const AgentProvider& provider, bool force,
                                    std::shared_ptr<const std::atomic_bool> cancelled, QObject* receiver,
                                    std::function<void(Result)> deliver)
{
    QPointer<QObject> target(receiver);
    QMetaObject::invokeMethod(
        m_context,
        [this, provider, force, cancelled = std::move(cancelled), target, deliver = std::move(deliver)] {
            if (*cancelled || !target)
                return;
            auto result = std::make_shared<Result>(readNow(provider, force));
            if (!target)
                return;
            QMetaObject::invokeMethod(
                target.data(),
                [target, result, deliver] {
                    if (target)
                        deliver(std::move(*result));
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void LocalDirectoryReadWorker::dropGate(const AgentProvider& provider)
{
    QMetaObject::invokeMethod(
        m_context, [this, provider] { m_gates.remove(provider); }, Qt::QueuedConnection);
}

LocalDirectoryReadWorker::Result LocalDirectoryReadWorker::readNow(const AgentProvider& provider, bool force)
{
    Result result;
    try {
        std::shared_ptr<DirectoryReadGate>& gate = m_gates[provider];
        if (!gate)
            gate = std::make_shared<DirectoryReadGate>(m_source->observationRoots(provider), fallbackSeconds);
        const std::optional<DirectoryReadGate::Ticket> ticket = gate->begin(force, m_uptime());
        if (!ticket)
            return result;
        LocalDirectorySnapshot snapshot = m_source->read(provider, currentInstant());
        // A partial read leaves the gate open, so the next tick reads again.
        if (!snapshot.partial())
            gate->complete(*ticket);
        result.snapshot = std::move(snapshot);
    } catch (...) {
        result.error = std::current_exception();
    }
    return result;
}

} // namespace ferrolune
