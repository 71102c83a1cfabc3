/*
 * Builds the board's columns and the inspection sheet from a copy of the store's state. A store
 * change reaches storeDidChange, which compares the new part with the copy in m_shown and rebuilds
 * the columns only if they differ; a timer tick or a language change rebuilds them in either case.
 * Activating a card hands the session to the store or, with the sessions feature off, makes it the
 * inspected one. The inspected id also steers the watch and the facts, so the three are set
 * together in inspect.
 */
#include "app/workbench/BoardModel.h"

#include "app/workbench/BoardColumns.h"
#include "app/workbench/SessionRow.h"
#include "app/workbench/WorkbenchStoreFollower.h"
#include "core/localization/LuneL.h"
#include "core/localization/LuneList.h"
#include "core/localization/LuneLocalization.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

BoardModel::BoardModel(QObject* parent) : QObject(parent)
{
    // The timer is both a member and a child. Members are destroyed before QObject deletes its
    // children, so it has left the child list by then and is not deleted twice.
    m_timer.setParent(this);
    m_timer.setObjectName(u"refreshTimer"_s);
    m_timer.setInterval(refreshInterval);
    connect(&m_timer, &QTimer::timeout, this, &BoardModel::refresh);
    connect(&LuneLocalization::shared(), &LuneLocalization::languageDidChange, this, &BoardModel::refresh);
}

BoardModel::~BoardModel()
{
    // Ending the watch publishes a state this object must no longer hear.
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_watch.reset();
}

void BoardModel::setStore(WorkbenchStore* store)
{
    if (!followStore(this, m_store, store,
                     parts<&WorkbenchState::sessions, &WorkbenchState::settings, &WorkbenchState::detail>,
                     &BoardModel::storeDidChange))
        return;
    m_shown = {};
    m_facts = {};
    // The copy has to be in place before refresh, which builds the columns from m_shown and takes
    // only the instant from the store.
    if (m_store)
        m_shown = shownPart(m_store->state());
    m_watch.watch(m_store, m_inspected.value_or(QString()));
    refresh();
    Q_EMIT storeChanged();
}

BoardModel::Part BoardModel::shownPart(const WorkbenchState& state)
{
    // Fills Part by position, so the order must follow its fields. A field added there but not
    // here would keep its default on both sides of the comparison, and its changes would never
    // redraw the board.
    return {state.sessions.sessions, state.sessions.liveTasks, state.settings.sessionLimit,
            state.settings.finishedRetention, state.settings.enabledFeatures};
}

void BoardModel::storeDidChange()
{
    const WorkbenchState& state = m_store->state();
    WorkbenchSessionFacts facts = m_inspected ? state.detail.factsOf(*m_inspected) : WorkbenchSessionFacts();
    const bool factsChanged = facts != m_facts;
    // Stored before either signal goes out, so a listener that reads inspection() finds the new
    // facts. refresh emits inspectionChanged itself, which is why the second branch is needed only
    // when the columns stay.
    m_facts = std::move(facts);
    if (Part shown = shownPart(state); shown != m_shown) {
        m_shown = std::move(shown);
        refresh();
    } else if (factsChanged) {
        Q_EMIT inspectionChanged();
    }
}

QList<AgentSession> BoardModel::visibleSessions(const QString& key, Instant at) const
{
    if (!m_store)
        return {};
    const BoardInput input{
        .sessions = m_shown.sessions,
        .liveTasks = m_shown.liveTasks,
        .sessionLimit = m_shown.sessionLimit,
        .finishedRetention = m_shown.finishedRetention,
    };
    // The qualifier reaches the free function; the bare name would find this method.
    return ferrolune::visibleSessions(key, at, input);
}

void BoardModel::refresh()
{
    m_columns.clear();
    const Instant at = m_store ? m_store->now() : 0;
    for (const QString& key : boardColumnKeys()) {
        BoardColumn column{key, LuneLocalization::shared().display(key), {}};
        for (const AgentSession& session : visibleSessions(key, at))
            column.cards.append({session.id, session.title, session.provider.id(), session.provider.name(),
                                 SessionRow::markerOf(session),
                                 LuneList::join(SessionRow::spokenParts(session))});
        m_columns.append(column);
    }
    // Starting a running timer begins its period anew: a change 20 s after the last tick puts the
    // next tick 30 s after that change, not 10 s.
    if (m_store)
        m_timer.start();
    Q_EMIT columnsChanged();
    Q_EMIT inspectionChanged();
}

std::optional<AgentSession> BoardModel::inspectedSession() const
{
    if (!m_store || !m_inspected)
        return std::nullopt;
    for (const AgentSession& session : m_shown.sessions) {
        if (session.id == *m_inspected)
            return session;
    }
    // The session left the list while its id is still held: inspecting() stays true and
    // inspection() returns `found` false.
    return std::nullopt;
}

BoardInspection BoardModel::inspection() const
{
    const auto session = inspectedSession();
    if (!session)
        return {};
    // The merge's decision: the listed phase is the live task's.
    const auto task = m_shown.liveTasks.constFind(session->id);
    const SessionPhase phase = task != m_shown.liveTasks.cend() ? task->phase : session->phase;
    const SourceOpenAction& action = m_facts.sourceAction;
    return {true,
            session->provider.id(),
            session->provider.name(),
            session->title,
            QString::fromLatin1(rawValue(phase)),
            action.label,
            action.isAvailable,
            m_shown.enabledFeatures.contains(LuneFeature::popout)};
}

void BoardModel::activate(const QString& sessionID)
{
    if (!m_store)
        return;
    if (m_shown.enabledFeatures.contains(LuneFeature::sessions)) {
        m_store->board().openSession(sessionID);
        m_store->board().setFeatureRoute(std::nullopt);
        return;
    }
    inspect(sessionID);
}

void BoardModel::closeInspection()
{
    if (m_inspected)
        inspect(std::nullopt);
}

void BoardModel::inspect(const std::optional<QString>& sessionID)
{
    // Set before the watch moves, so a state published meanwhile is read for the new id.
    m_inspected = sessionID;
    m_watch.watch(m_store, sessionID.value_or(QString()));
    m_facts = m_store && sessionID ? m_store->state().detail.factsOf(*sessionID) : WorkbenchSessionFacts();
    Q_EMIT inspectionChanged();
}

void BoardModel::openSource()
{
    if (const auto session = inspectedSession())
        m_store->board().openSourceAgent(*session);
}

void BoardModel::openPopout()
{
    if (const auto session = inspectedSession())
        m_store->board().openPopout(*session);
}

} // namespace ferrolune
