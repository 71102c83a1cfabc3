#pragma once

#include <QUrl>

namespace ferrolune {

// Opens a URL or folder with the desktop's handler, such as a project folder.
class UrlOpenerInterface
{
public:
    virtual ~UrlOpenerInterface() = default;

    // False when no handler took it.
    virtual bool open(const QUrl& url) = 0;

protected:
    UrlOpenerInterface() = default;
    UrlOpenerInterface(const UrlOpenerInterface&) = default;
    UrlOpenerInterface& operator=(const UrlOpenerInterface&) = default;
};

} // namespace ferrolune
