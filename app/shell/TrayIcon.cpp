/*
 * Keeps a tray icon and its menu, both made by configure() and dropped together by remove().
 * Clicks and menu entries run the callbacks in m_actions, so the shell's state stays outside. The
 * icon's existence tells whether the rest is set up, which is why it is created last and tested
 * first.
 */
#include "app/shell/TrayIcon.h"

#include "app/design/AppearanceRoot.h"
#include "app/design/ThemedMenuPalette.h"
#include "app/shell/FallbackBrandIcon.h"
#include "core/localization/LuneL.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

TrayIcon::TrayIcon(Actions actions, QObject* parent) : QObject(parent), m_actions(std::move(actions)) {}

TrayIcon::~TrayIcon() = default;

void TrayIcon::configure()
{
    if (m_icon)
        return;
    m_menu = std::make_unique<QMenu>();
    m_menu->setTitle(u"Ferrolune"_s);
    // The entries start without text; labelMenu() fills them in here and again before each
    // opening.
    m_openAction = m_menu->addAction(QString(), this, [this] { m_actions.showWorkbench(); });
    m_panelAction = m_menu->addAction(QString(), this, [this] { m_actions.toggleCompactExpansion(); });
    m_menu->addSeparator();
    m_quitAction = m_menu->addAction(QString(), this, [this] { m_actions.quit(); });
    // Titles follow the language at the moment the menu opens.
    connect(m_menu.get(), &QMenu::aboutToShow, this, &TrayIcon::labelMenu);
    labelMenu();
    // The menu follows the appearance as it changes, like the views.
    connect(&AppearanceRoot::shared(), &AppearanceRoot::appearanceChanged, m_menu.get(),
            [menu = m_menu.get()] { themeMenu(*menu); });
    // The signal reports only later changes, so the current palette is applied once by hand.
    themeMenu(*m_menu);

    m_icon = std::make_unique<QSystemTrayIcon>(FallbackBrandIcon::icon());
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Only a plain click toggles the panel; the other activation reasons are ignored
                // here.
                if (reason == QSystemTrayIcon::Trigger)
                    m_actions.toggleCompactExpansion();
            });
    relabel(LuneL(u"Ferrolune：单击查看面板，右键打开菜单"_s), LuneL(u"Ferrolune 顶部面板"_s));
    m_icon->show();
}

void TrayIcon::remove()
{
    // The icon goes first because it refers to the menu without owning it. The menu owns its
    // actions, so their pointers are cleared once it is gone.
    m_icon.reset();
    m_menu.reset();
    m_openAction = nullptr;
    m_panelAction = nullptr;
    m_quitAction = nullptr;
}

bool TrayIcon::hostAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::relabel(const QString& toolTip, const QString& accessibleName)
{
    if (!m_icon)
        return;
    // A tray icon has no accessible name of its own: hosts read its tool tip.
    Q_UNUSED(accessibleName)
    m_icon->setToolTip(toolTip);
}

void TrayIcon::themeMenu(QMenu& menu)
{
    menu.setPalette(ThemedMenuPalette::make(AppearanceRoot::shared().paletteContext()));
}

void TrayIcon::labelMenu()
{
    if (!m_menu)
        return;
    m_openAction->setText(LuneL(u"打开工作台"_s));
    // Asked at each opening, so the entry names what a click will do now: collapse an expanded
    // panel, else expand it.
    m_panelAction->setText(m_actions.compactExpanded() ? LuneL(u"收起顶部面板"_s) : LuneL(u"展开顶部面板"_s));
    m_quitAction->setText(LuneL(u"退出 Ferrolune"_s));
}

} // namespace ferrolune
