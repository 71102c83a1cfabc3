#include "app/shell/UrlOpener.h"

#include "platform/ChildProcess.h"

#include <QCoroTimer>
#include <chrono>
#include <memory>
#include <system_error>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

// xdg-open answers at once when it finds no handler; it waits only for a handler that stays.
constexpr auto verdictWindow = std::chrono::seconds(3);
constexpr auto checkInterval = std::chrono::milliseconds(25);

// Qt would start its openers with this process's own choices of how to draw; the desktop's
// handler gets the environment the application was started with, as every child does.
std::unique_ptr<ChildProcess> startOpener(const QString& program, const QString& argument)
{
    ChildProcess::Options options;
    options.program = program;
    options.searchPath = true;
    options.arguments = {argument};
    options.environment = ChildProcess::currentEnvironment();
    options.detached = true;
    try {
        return std::make_unique<ChildProcess>(options);
    } catch (const std::system_error&) {
        return nullptr;
    }
}

QCoro::Task<std::optional<QString>> verdictOf(std::unique_ptr<ChildProcess> opener)
{
    const auto deadline = std::chrono::steady_clock::now() + verdictWindow;
    while (opener->running()) {
        // Left running, it is reaped once it ends.
        if (std::chrono::steady_clock::now() >= deadline)
            co_return std::nullopt;
        co_await QCoro::sleepFor(checkInterval);
    }
    opener->reap();
    const std::optional<int> status = opener->exitStatus();
    if (!status || *status == 0)
        co_return std::nullopt;
    co_return UrlOpenerInterface::refusedText(*status);
}

} // namespace

QCoro::Task<std::optional<QString>> UrlOpener::open(QUrl url)
{
    if (!url.isValid())
        co_return unavailableText();
    const QString argument = url.toString(QUrl::FullyEncoded);
    if (std::unique_ptr<ChildProcess> opener = startOpener(u"xdg-open"_s, argument))
        co_return co_await verdictOf(std::move(opener));
    // Without xdg-open only a web address has another handler; a folder has none. A browser
    // started stays while it shows the page: starting it is taking it.
    const QString browser = qEnvironmentVariable("BROWSER").trimmed();
    const bool web = url.scheme() == u"http"_s || url.scheme() == u"https"_s;
    if (web && !browser.isEmpty() && startOpener(browser, argument))
        co_return std::nullopt;
    co_return unavailableText();
}

} // namespace ferrolune
