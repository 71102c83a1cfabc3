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

} // namespace ferrolune
