#pragma once

#include "app/store/UrlOpenerInterface.h"

namespace ferrolune {

// Hands a URL or folder to the desktop's handler (xdg-open and the portal, through Qt).
class UrlOpener final : public UrlOpenerInterface
{
public:
    bool open(const QUrl& url) override;
};

} // namespace ferrolune
