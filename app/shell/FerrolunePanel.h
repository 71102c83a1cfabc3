#pragma once

#include <QQuickView>
#include <functional>

namespace ferrolune {

// The top panel's window: borderless, above every other window, outside the window manager's
// control so that it sits exactly on the top edge of every workspace. Escape goes to `onEscape`
// and nowhere else.
class FerrolunePanel final : public QQuickView
{
    Q_OBJECT

public:
    explicit FerrolunePanel(QWindow* parent = nullptr);
    Q_DISABLE_COPY_MOVE(FerrolunePanel)

    std::function<void()> onEscape;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace ferrolune
