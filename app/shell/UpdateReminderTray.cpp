#include "app/shell/UpdateReminderTray.h"

#include "app/design/SymbolCatalog.h"
#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"
#include "core/shell/AppUpdateController.h"

#include <QIcon>
#include <QPixmap>

namespace ferrolune {

using namespace Qt::StringLiterals;

UpdateReminderTray::UpdateReminderTray(AppUpdateController& updater, QObject* parent)
    : QObject(parent), m_updater(updater)
{
    connect(&updater, &AppUpdateController::reminderItemAdded, this, &UpdateReminderTray::add);
    connect(&updater, &AppUpdateController::reminderItemRemoved, this, [this] { m_icon.reset(); });
    connect(&LuneLocalization::shared(), &LuneLocalization::revisionChanged, this,
            &UpdateReminderTray::relabel);
    if (updater.hasReminderItem())
        add();
}

UpdateReminderTray::~UpdateReminderTray() = default;

void UpdateReminderTray::add()
{
    if (m_icon)
        return;
    QIcon icon;
    for (const int side : {16, 22, 32, 64})
        icon.addPixmap(QPixmap::fromImage(SymbolCatalog::render(u"arrow.down.circle"_s, side, Qt::black)));
    icon.setIsMask(true);
    m_icon = std::make_unique<QSystemTrayIcon>(icon);
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this] { m_updater.checkForUpdates(); });
    relabel();
    m_icon->show();
}

void UpdateReminderTray::relabel()
{
    if (m_icon)
        m_icon->setToolTip(LuneL(u"Ferrolune 有可用更新"_s));
}

} // namespace ferrolune
