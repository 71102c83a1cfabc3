/*
 * Keeps the detail of one expanded session row in step with the store and passes its buttons back
 * as store calls. A change of store, session id or language leads to update(), which looks the
 * session up by id, derives a fresh detail and announces it only if it differs. The controls check
 * that same stored detail, so a button acts under the state last announced to the view.
 */
#include "app/workbench/SessionDetailModel.h"

#include "app/workbench/WorkbenchStoreFollower.h"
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
    if (!followStore(this, m_store, store,
                     parts<&WorkbenchState::sessions, &WorkbenchState::settings, &WorkbenchState::detail>,
                     &SessionDetailModel::update))
        return;
    // Moves the watch to the new store. While the id is still empty nothing is watched, so store
    // and id may be set in either order.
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
    // A linear search of the full session list, not the filtered one, so a search or filter does
    // not empty the detail. A result also proves that m_store is set, which the controls rely on.
    for (const AgentSession& session : m_store->state().sessions.sessions) {
        if (session.id == m_sessionID)
            return session;
    }
    return std::nullopt;
}

void SessionDetailModel::update()
{
    // With no store or no matching session the default detail stays: empty texts and disabled
    // buttons, so the controls do nothing.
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
        m_store->sessions().openSourceAgent(*shown);
}

void SessionDetailModel::copyTitle()
{
    if (const auto shown = session(); shown && m_detail.copyTitle.enabled)
        m_store->sessions().copySourceTitle(*shown);
}

void SessionDetailModel::progress()
{
    const auto shown = session();
    if (!shown || !m_detail.progress.enabled)
        return;
    switch (m_detail.progressKind) {
    case SessionDetail::Progress::continueRecord:
        // continueRecord must come with a filled existingRecordID, as this dereference depends on
        // it.
        m_store->sessions().openRecord(*m_detail.existingRecordID);
        return;
    case SessionDetail::Progress::save:
        m_store->sessions().saveForLater(*shown);
        return;
    case SessionDetail::Progress::read:
        m_store->sessions().loadCodexHistory(shown->id);
        return;
    case SessionDetail::Progress::none:
        return;
    }
}

void SessionDetailModel::popout()
{
    if (const auto shown = session(); shown && !m_detail.popoutLabel.isEmpty())
        m_store->sessions().openPopout(*shown);
}

} // namespace ferrolune
