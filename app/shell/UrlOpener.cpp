#include "app/shell/UrlOpener.h"

#include <QDesktopServices>

namespace ferrolune {

bool UrlOpener::open(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace ferrolune
