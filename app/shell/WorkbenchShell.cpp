#include "app/shell/WorkbenchShell.h"

#include "app/shell/X11Availability.h"
#include "app/store/WorkbenchPage.h"
#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

WorkbenchShell::WorkbenchShell(std::function<void()> quit, QObject* parent)
    : QObject(parent), m_quit(std::move(quit))
{
    connect(&LuneLocalization::shared(), &LuneLocalization::languageDidChange, this,
            &WorkbenchShell::textsChanged, Qt::QueuedConnection);
}

void WorkbenchShell::setTrayHostMissing(bool missing)
{
    if (m_trayHostMissing == missing)
        return;
    m_trayHostMissing = missing;
    Q_EMIT trayHostMissingChanged();
}

QString WorkbenchShell::heading() const
{
    return LuneL(rawValue(WorkbenchPage::sessions));
}

QString WorkbenchShell::displayNotice() const
{
    return X11Availability::missing() ? LuneL(u"未检测到 X11，顶部面板和全局快捷键不可用。"_s) : QString();
}

QString WorkbenchShell::trayHostMessage() const
{
    return LuneL(u"未检测到系统托盘；所有操作都可在工作台中完成。"_s);
}

QString WorkbenchShell::quitTitle() const
{
    return LuneL(u"退出 Ferrolune"_s);
}

void WorkbenchShell::quit()
{
    m_quit();
}

} // namespace ferrolune
