#pragma once

#include "app/store/DetachedTask.h"
#include "app/store/TaskCancellation.h"
#include "core/codex/CodexReadError.h"
#include "core/model/Cancelled.h"

#include <QCoroTask>
#include <exception>
#include <memory>
#include <optional>

namespace ferrolune {

// How a failed Codex read (overview or history) ended: cancelled, with a read error, or with
// anything else, which shows as a failed request.
struct CodexReadFailure
{
    bool cancelled = false;
    std::optional<CodexReadError> readError;

    // The error the user is shown.
    CodexReadError shown() const;

    static CodexReadFailure of(std::exception_ptr error);
};

// Awaits a Codex read (overview or history): its value, or the exception it ended with. A read
// whose cancellation fired meanwhile ends cancelled, whatever it returned.
template <typename T>
QCoro::Task<DetachedResult<T>> awaitCodexRead(QCoro::Task<T> read,
                                              std::shared_ptr<TaskCancellation> cancellation)
{
    DetachedResult<T> outcome;
    try {
        outcome.value = co_await std::move(read);
        if (cancellation->isCancelled())
            throw Cancelled();
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

} // namespace ferrolune
