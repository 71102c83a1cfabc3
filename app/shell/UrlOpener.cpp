#include "app/shell/UrlOpener.h"

#include "platform/ChildProcess.h"

#include <QDesktopServices>
#include <system_error>

namespace ferrolune {

bool UrlOpener::open(const QUrl& url)
{
    if (!url.isValid())
        return false;
    // Qt would start xdg-open with this process's own choices of how to draw; the desktop's
    // handler gets the environment the application was started with, as every child does.
    ChildProcess::Options options;
    options.program = QStringLiteral("xdg-open");
    options.searchPath = true;
    options.arguments = {url.toString(QUrl::FullyEncoded)};
    options.environment = ChildProcess::currentEnvironment();
    options.detached = true;
    try {
        ChildProcess opener(options);
        return true;
    } catch (const std::system_error&) {
        // No xdg-open: Qt's other ways (the portal, a desktop's own opener).
        return QDesktopServices::openUrl(url);
    }
}

} // namespace ferrolune
