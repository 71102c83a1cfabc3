#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

namespace ferrolune {

// A thread of its own that runs jobs one at a time in the order they came, plus at most one
// timed job that runs once it is due and nothing else waits. Posting takes only a mutex.
// Awaiting a submitted job needs an event loop on the awaiting thread.
class CodexSerialQueue final
{
public:
    CodexSerialQueue();
    // Runs the jobs already posted, drops the timed one, then joins the thread.
    ~CodexSerialQueue();
    CodexSerialQueue(const CodexSerialQueue&) = delete;
    CodexSerialQueue& operator=(const CodexSerialQueue&) = delete;

    void post(std::function<void()> job);
    // Replaces the timed job. For use on the queue's own thread or before anything runs.
    void runAfter(std::chrono::steady_clock::duration delay, std::function<void()> job);
    void cancelTimed();

    // What a job submitted to the queue returned or threw.
    template <typename T> struct Outcome
    {
        std::optional<T> value;
        std::exception_ptr error;

        T take()
        {
            if (error)
                std::rethrow_exception(error);
            return std::move(*value);
        }
    };

    // Runs `work` on the queue and awaits it; what it throws is rethrown to the awaiting
    // coroutine. Only the future is held across the suspension, so the queue may go meanwhile.
    template <typename Work> auto submit(Work work) -> QCoro::Task<std::invoke_result_t<Work&>>
    {
        using T = std::invoke_result_t<Work&>;
        auto promise = std::make_shared<QPromise<Outcome<T>>>();
        QFuture<Outcome<T>> future = promise->future();
        promise->start();
        post([promise, work = std::move(work)]() mutable {
            Outcome<T> outcome;
            try {
                outcome.value = work();
            } catch (...) {
                outcome.error = std::current_exception();
            }
            promise->addResult(std::move(outcome));
            promise->finish();
        });
        return take(std::move(future));
    }

private:
    template <typename T> static QCoro::Task<T> take(QFuture<Outcome<T>> future)
    {
        Outcome<T> outcome = co_await future;
        co_return outcome.take();
    }

    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_jobs;
    std::optional<std::chrono::steady_clock::time_point> m_timedAt;
    std::function<void()> m_timed;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace ferrolune
