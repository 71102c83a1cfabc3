#include "app/shell/UrlOpener.h"

#include "platform/ChildProcess.h"

#include <system_error>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

// Qt would start its openers with this process's own choices of how to draw; the desktop's
// handler gets the environment the application was started with, as every child does.
bool startOpener(const QString& program, const QString& argument)
{
    ChildProcess::Options options;
    options.program = program;
    options.searchPath = true;
    options.arguments = {argument};
    options.environment = ChildProcess::currentEnvironment();
    options.detached = true;
    try {
        ChildProcess opener(options);
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

} // namespace

bool UrlOpener::open(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString argument = url.toString(QUrl::FullyEncoded);
    if (startOpener(u"xdg-open"_s, argument))
        return true;
    // Without xdg-open only a web address has another handler; a folder has none.
    const QString browser = qEnvironmentVariable("BROWSER").trimmed();
    const bool web = url.scheme() == u"http"_s || url.scheme() == u"https"_s;
    return web && !browser.isEmpty() && startOpener(browser, argument);
}

} // namespace ferrolune
