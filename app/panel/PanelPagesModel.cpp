#include "app/panel/PanelPagesModel.h"

#include "app/design/LuneDateTexts.h"
#include "core/localization/LuneLocalization.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

QString PanelPagesModel::kind() const
{
    switch (m_pages.kind) {
    case PanelPages::Kind::provider:
        return u"provider"_s;
    case PanelPages::Kind::concurrent:
        return u"concurrent"_s;
    case PanelPages::Kind::focused:
        return u"focused"_s;
    case PanelPages::Kind::usage:
        return u"usage"_s;
    case PanelPages::Kind::continuity:
        return u"continuity"_s;
    case PanelPages::Kind::sessions:
        break;
    }
    return u"sessions"_s;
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
