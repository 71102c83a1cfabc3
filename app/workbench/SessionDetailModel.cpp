#include "app/workbench/SessionDetailModel.h"

#include "core/localization/LuneLocalization.h"

namespace ferrolune {

SessionDetailModel::SessionDetailModel(QObject* parent) : QObject(parent)
{
    connect(&LuneLocalization::shared(), &LuneLocalization::languageDidChange, this,
            &SessionDetailModel::update);
}

SessionDetailModel::~SessionDetailModel()
{
    // Ending the watch publishes a state this object must no longer hear.
    if (m_store)
        m_store->disconnect(this);
    m_watch.reset();
}

void SessionDetailModel::setStore(WorkbenchStore* store)
{
    if (m_store == store)
        return;
    if (m_store)
        m_store->disconnect(this);
    m_store = store;
    if (m_store)
        connect(m_store, &WorkbenchStore::stateChanged, this, &SessionDetailModel::update);
    m_watch.watch(m_store, m_sessionID);
    update();
    Q_EMIT storeChanged();
}

void SessionDetailModel::setSessionID(const QString& id)
{
    if (m_sessionID == id)
        return;
    m_sessionID = id;
    m_watch.watch(m_store, m_sessionID);
    update();
    Q_EMIT sessionIDChanged();
}

std::optional<AgentSession> SessionDetailModel::session() const
{
    if (!m_store)
        return std::nullopt;
    for (const AgentSession& session : m_store->state().sessions.sessions) {
        if (session.id == m_sessionID)
            return session;
    }
    return std::nullopt;
}

void SessionDetailModel::update()
{
    SessionDetail detail;
    if (const auto shown = session()) {
        const WorkbenchState& state = m_store->state();
        detail = SessionDetail::make(state, *shown, state.detail.factsOf(shown->id));
    }
    if (detail == m_detail)
        return;
    m_detail = std::move(detail);
    Q_EMIT detailChanged();
}

void SessionDetailModel::open()
{
    if (const auto shown = session(); shown && m_detail.open.enabled)
        m_store->openSourceAgent(*shown);
}

void SessionDetailModel::copyTitle()
{
    if (const auto shown = session(); shown && m_detail.copyTitle.enabled)
        m_store->copySourceTitle(*shown);
}

void SessionDetailModel::progress()
{
    const auto shown = session();
    if (!shown || !m_detail.progress.enabled)
        return;
    switch (m_detail.progressKind) {
    case SessionDetail::Progress::continueRecord:
        m_store->openRecord(*m_detail.existingRecordID);
        return;
    case SessionDetail::Progress::save:
        m_store->saveForLater(*shown);
        return;
    case SessionDetail::Progress::read:
        m_store->loadCodexHistory(shown->id);
        return;
    case SessionDetail::Progress::none:
        return;
    }
}

void SessionDetailModel::popout()
{
    if (const auto shown = session(); shown && !m_detail.popoutLabel.isEmpty())
        m_store->openPopout(*shown);
}

} // namespace ferrolune
