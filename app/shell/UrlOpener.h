#pragma once

#include "app/store/UrlOpenerInterface.h"

namespace ferrolune {

// Hands a URL or folder to the desktop's handler: xdg-open, else, for a web address, the user's
// $BROWSER. Either starts with the environment the application was started with. xdg-open's
// exit status is its verdict: one that ends with another status than 0 within a few seconds
// refused; one still running then has handed it to a program that stays, and took it.
class UrlOpener final : public UrlOpenerInterface
{
public:
    QCoro::Task<std::optional<QString>> open(QUrl url) override;
};

} // namespace ferrolune
