#pragma once

#include <QString>
#include <QUrl>

namespace ferrolune {

// Opens a URL or folder with the desktop's handler, such as a project folder.
class UrlOpenerInterface
{
public:
    virtual ~UrlOpenerInterface() = default;

    // False when no handler took it.
    virtual bool open(const QUrl& url) = 0;

    // What a caller shows in place when nothing could open an existing folder or address.
    static QString unavailableText();

protected:
    UrlOpenerInterface() = default;
    UrlOpenerInterface(const UrlOpenerInterface&) = default;
    UrlOpenerInterface& operator=(const UrlOpenerInterface&) = default;
};

} // namespace ferrolune
