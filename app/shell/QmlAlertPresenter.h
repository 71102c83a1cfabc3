#pragma once

#include "app/shell/AlertPresenter.h"

class QEventLoop;

namespace ferrolune {

// A modal alert window in QML; present() returns once it was dismissed.
class QmlAlertPresenter final : public AlertPresenter
{
public:
    void present(const QString& message, const QString& informativeText, const QString& button) override;

    // A request to stop the process: the alert shown returns at once, and any later one too.
    // Its loop runs before the application's, where quitting the application does nothing.
    void endForTermination();

private:
    QEventLoop* m_loop = nullptr;
    bool m_terminating = false;
};

} // namespace ferrolune
