#pragma once

#include "app/shell/StatusItemInterface.h"

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>

namespace ferrolune {

// The tray icon through the desktop's StatusNotifierItem host, or an XEmbed tray: a click
// opens or closes the top panel, its menu opens the workbench, the panel or quits.
class TrayIcon final : public QObject, public StatusItemInterface
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<void()> showWorkbench;
        std::function<void()> toggleCompactExpansion;
        // Whether the top panel is expanded now: the menu's panel entry says what it will do.
        std::function<bool()> compactExpanded;
        std::function<void()> quit;
    };

    explicit TrayIcon(Actions actions, QObject* parent = nullptr);
    ~TrayIcon() override;
    Q_DISABLE_COPY_MOVE(TrayIcon)

    void configure() override;
    void remove() override;
    bool exists() const override { return m_icon != nullptr; }
    bool hostAvailable() const override;
    void relabel(const QString& toolTip, const QString& accessibleName) override;
    // Hosts may not announce the menu's opening: the titles follow every phase change too.
    void labelMenu();

private:
    // Gives `menu` the palette of the current appearance.
    static void themeMenu(QMenu& menu);

    Actions m_actions;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    QAction* m_openAction = nullptr;
    QAction* m_panelAction = nullptr;
    QAction* m_quitAction = nullptr;
};

} // namespace ferrolune
