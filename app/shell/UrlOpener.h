#pragma once

#include "app/store/UrlOpenerInterface.h"

namespace ferrolune {

// Hands a URL or folder to the desktop's handler: xdg-open, else, for a web address, the user's
// $BROWSER. Either starts with the environment the application was started with.
class UrlOpener final : public UrlOpenerInterface
{
public:
    bool open(const QUrl& url) override;
};

} // namespace ferrolune
