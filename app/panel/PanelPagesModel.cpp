#include "app/panel/PanelPagesModel.h"

#include "app/design/LuneDateTexts.h"
#include "core/json/JsonEnum.h"
#include "core/localization/LuneLocalization.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

QString PanelPagesModel::kind() const
{
    return rawValueString(m_pages.kind);
}

void PanelPagesModel::refresh()
{
    const LuneUIConfiguration ui = configuration();
    const PanelPages pages =
        panel() ? PanelPages::make(panel()->content(), ui,
                                   [&ui](Instant date) {
                                       return LuneDateTexts::dateTime(
                                           date, ui.clock, LuneLocalization::shared().resolvedLanguage());
                                   })
                : PanelPages{};
    if (pages == m_pages)
        return;
    m_pages = pages;
    Q_EMIT changed();
}

void PanelPagesModel::closeProvider()
{
    if (panel())
        panel()->clearSelectedProvider();
}

void PanelPagesModel::viewConversation()
{
    if (PanelStore* target = store(); target && hasConversation())
        target->openSession(m_pages.detail.sessionID);
    open();
}

void PanelPagesModel::openConnections()
{
    if (PanelStore* target = store())
        target->showConnections();
    open();
}

void PanelPagesModel::readHarnessBalance()
{
    if (PanelStore* target = store(); target && showsHarnessBalance() && harnessBalanceEnabled())
        target->readDeepSeekHarnessBalance();
}

void PanelPagesModel::focusTask(const QString& id)
{
    if (panel())
        panel()->setFocusedSessionID(id);
}

void PanelPagesModel::viewAllActivity()
{
    if (PanelStore* target = store())
        target->showPage(WorkbenchPage::sessions);
    open();
}

QList<std::pair<QString, QString>> PanelPagesModel::textKeys() const
{
    return {{u"back"_s, u"返回任务列表"_s},
            {u"readBalance"_s, u"读取 DSH 余额"_s},
            {u"readBalanceHelp"_s,
             u"仅查询你在 dsh 登录的账户；登录失效时，dsh 可能清除失效登录并要求重新登录。"_s},
            {u"balanceNote"_s, u"余额不会自动刷新；登录失效时，dsh 可能清除失效登录并要求重新登录。"_s},
            {u"viewConversation"_s, u"查看对话"_s},
            {u"connections"_s, u"连接与设置"_s},
            {u"savedSessions"_s, u"已保存的对话，可在完整动态中查看"_s},
            {u"viewAll"_s, u"查看全部动态"_s}};
}

} // namespace ferrolune
