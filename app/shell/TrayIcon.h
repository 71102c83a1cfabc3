#pragma once

#include "app/shell/StatusItemInterface.h"

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>

namespace ferrolune {

// The tray icon through the desktop's StatusNotifierItem host, or an XEmbed tray: a click
// presents the workbench, its menu opens the workbench or quits.
class TrayIcon final : public QObject, public StatusItemInterface
{
    Q_OBJECT

public:
    TrayIcon(std::function<void()> showWorkbench, std::function<void()> quit, QObject* parent = nullptr);
    ~TrayIcon() override;
    Q_DISABLE_COPY_MOVE(TrayIcon)

    void configure() override;
    void remove() override;
    bool exists() const override { return m_icon != nullptr; }
    bool hostAvailable() const override;
    void relabel(const QString& toolTip, const QString& accessibleName) override;

private:
    void labelMenu();

    std::function<void()> m_showWorkbench;
    std::function<void()> m_quit;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    QAction* m_openAction = nullptr;
    QAction* m_quitAction = nullptr;
};

} // namespace ferrolune
