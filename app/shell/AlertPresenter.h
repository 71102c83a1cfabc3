#pragma once

#include <QString>

namespace ferrolune {

// Shows a modal alert and returns once the user dismissed it; tests record instead.
class AlertPresenter
{
public:
    virtual ~AlertPresenter() = default;

    virtual void present(const QString& message, const QString& informativeText, const QString& button) = 0;

protected:
    AlertPresenter() = default;
    AlertPresenter(const AlertPresenter&) = default;
    AlertPresenter& operator=(const AlertPresenter&) = default;
};

} // namespace ferrolune
