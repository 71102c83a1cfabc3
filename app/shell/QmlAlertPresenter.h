#pragma once

#include "app/shell/AlertPresenter.h"

namespace ferrolune {

// A modal alert window in QML; present() returns once it was dismissed.
class QmlAlertPresenter final : public AlertPresenter
{
public:
    void present(const QString& message, const QString& informativeText, const QString& button) override;
};

} // namespace ferrolune
