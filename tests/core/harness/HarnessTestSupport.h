#pragma once

#include "../codex/TaskWait.h"
#include "core/harness/DeepSeekHarnessServiceError.h"
#include "core/model/Cancelled.h"

#include <QByteArray>
#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <ostream>

namespace ferrolune {

// Test names and failures show the case's name, not its number.
inline void PrintTo(DeepSeekHarnessServiceErrorCase value, std::ostream* out)
{
    *out << rawValue(value);
}

namespace test {

// A token of the launch URL's form (43 characters of the base64url alphabet).
inline const QString launchToken = QStringLiteral("abcdefghijABCDEFGHIJ0123456789_-abcdefghijk");

inline QString launchURL(quint16 port)
{
    return QStringLiteral("http://127.0.0.1:%1/?token=%2").arg(port).arg(launchToken);
}

// What a call threw: a service error's case, "cancelled", or nothing when it returned.
struct Outcome
{
    std::optional<DeepSeekHarnessServiceErrorCase> error;
    bool cancelled = false;
    bool otherFailure = false;

    bool succeeded() const { return !error && !cancelled && !otherFailure; }
};

// waitForTask for a task without a value.
inline QCoro::Task<int> finished(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return 0;
}

inline void waitForEnd(QCoro::Task<> task)
{
    waitForTask(finished(std::move(task)));
}

inline Outcome outcomeOf(const std::function<void()>& call)
{
    Outcome outcome;
    try {
        call();
    } catch (const DeepSeekHarnessServiceError& error) {
        outcome.error = error.reason();
    } catch (const Cancelled&) {
        outcome.cancelled = true;
    } catch (...) {
        outcome.otherFailure = true;
    }
    return outcome;
}

inline std::optional<DeepSeekHarnessServiceErrorCase> errorOf(const std::function<void()>& call)
{
    return outcomeOf(call).error;
}

} // namespace test
} // namespace ferrolune
