/*
 * Presents the store's filtered sessions as list rows, cut to the configured limit, together with
 * the page's texts and flags. State flows one way: a store change lands in m_shown, refresh()
 * derives rows from it, and data() and the page getters read the result. User actions go to the
 * store and come back by that path; only the expanded row is kept here. A timer repeats refresh()
 * because relative times age without any store change.
 */
#include "app/workbench/SessionWorkspaceModel.h"

#include "app/design/LuneDateTexts.h"
#include "app/workbench/WorkbenchStoreFollower.h"
#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

const QStringList SessionWorkspaceModel::filterValues{u"全部"_s, u"需关注"_s, u"进行中"_s};

SessionWorkspaceModel::SessionWorkspaceModel(QObject* parent) : QAbstractListModel(parent)
{
    m_timer.setInterval(refreshInterval);
    connect(&m_timer, &QTimer::timeout, this, &SessionWorkspaceModel::refresh);
    connect(&LuneLocalization::shared(), &LuneLocalization::languageDidChange, this,
            &SessionWorkspaceModel::refresh);
}

void SessionWorkspaceModel::setStore(WorkbenchStore* store)
{
    if (!followStore(this, m_store, store, &SessionWorkspaceModel::shownPart,
                     &SessionWorkspaceModel::storeDidChange))
        return;
    // Drops the old store's state first, so without a store the page falls back to its empty form.
    m_shown = {};
    if (m_store) {
        // Takes the state at once, so the refresh below shows the new store without waiting for
        // its next change.
        m_shown = shownPart(m_store->state());
        m_timer.start();
    } else {
        m_timer.stop();
    }
    refresh();
    Q_EMIT storeChanged();
}

void SessionWorkspaceModel::setReduceMotion(bool reduce)
{
    if (m_reduceMotion == reduce)
        return;
    m_reduceMotion = reduce;
    // animationDuration depends on this flag and shares the same notify signal.
    Q_EMIT pageChanged();
}

SessionWorkspaceModel::Part SessionWorkspaceModel::shownPart(const WorkbenchState& state)
{
    // Rows and page texts read this copy rather than the store, so a further setting they need
    // must be added here and to Part.
    return {state.sessions, state.settings.sessionLimit, state.settings.animations, state.settings.clock};
}

void SessionWorkspaceModel::storeDidChange(const Part& shown)
{
    // Must be compared before m_shown is overwritten. A changed sessionShowings counts as a move
    // even when the selected id stays the same, so showing the same session again still scrolls to
    // it.
    const bool selectionMoved = shown.sessions.selectedSessionID != m_shown.sessions.selectedSessionID ||
                                shown.sessions.sessionShowings != m_shown.sessions.sessionShowings;
    m_shown = shown;
    // Rows come before the reveal, because revealSelection() checks its index against the current
    // m_rows.
    refresh();
    if (selectionMoved)
        revealSelection();
}

SessionRow SessionWorkspaceModel::makeRow(const AgentSession& session, Instant now) const
{
    SessionRow row;
    // The store is part of row equality, so after a switch of stores rows with unchanged ids are
    // still announced.
    row.store = m_store;
    row.session = session;
    if (const auto task = m_shown.sessions.liveTasks.constFind(session.id);
        task != m_shown.sessions.liveTasks.cend())
        row.liveTask = *task;
    // The store decided the phase; its live task only dates the row.
    row.phase = session.phase;
    // The text is fixed at the instant passed in, so all rows of one refresh are dated alike. It
    // is also compared between rows, so a row is announced when its wording changes, not at each
    // tick.
    if (const auto at = row.lastActiveAt())
        row.activityTimeText = LuneDateTexts::relativeTime(*at, now);
    row.selected = m_shown.sessions.selectedSessionID == session.id;
    row.expanded = m_expanded == session.id;
    return row;
}

void SessionWorkspaceModel::refresh()
{
    QList<SessionRow> rows;
    QList<AgentSession> matching;
    if (m_store) {
        const Instant now = m_store->now();
        matching = m_shown.sessions.filteredSessions;
        // With 35 matches a limit of 20 gives 20 rows; with 12 matches a limit of 50 gives 12, and
        // a negative limit gives none.
        const qsizetype shown = std::clamp<qint64>(m_shown.sessionLimit, 0, matching.size());
        rows.reserve(shown);
        for (qsizetype index = 0; index < shown; ++index)
            rows.append(makeRow(matching.at(index), now));
    }
    // Counts the matches before the cut, for the count line and isEmpty(). With a limit of 0 there
    // are no rows, yet the page is not empty while something matches.
    m_matching = matching.size();

    // The same ids in the same order allow an update in place. The sizes are compared first
    // because std::equal takes its length from the first range alone.
    const bool sameKeys =
        rows.size() == m_rows.size() && std::equal(rows.cbegin(), rows.cend(), m_rows.cbegin(),
                                                   [](const SessionRow& left, const SessionRow& right) {
                                                       return left.session.id == right.session.id;
                                                   });
    if (!sameKeys) {
        // An added, removed or moved session resets the whole model. The rows must be swapped
        // between the two calls, since views may not read the model until the reset has ended.
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    } else {
        for (qsizetype index = 0; index < rows.size(); ++index) {
            if (rows.at(index) == m_rows.at(index))
                continue;
            m_rows[index] = rows.at(index);
            const QModelIndex changed = this->index(int(index));
            // No roles are named, which tells the view that any role of this row may have changed.
            Q_EMIT dataChanged(changed, changed);
        }
    }
    // Sent on every refresh, even when no row changed, because the count, filter, search and empty
    // texts have no signal of their own.
    Q_EMIT pageChanged();
}

int SessionWorkspaceModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SessionWorkspaceModel::data(const QModelIndex& index, int role) const
{
    // Rejects invalid, foreign and out-of-range indexes, so the row access below stays within
    // m_rows.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SessionRow& row = m_rows.at(index.row());
    switch (role) {
    case SessionIdRole:
        return row.session.id;
    case TitleRole:
        return row.session.title;
    case ProviderIdRole:
        return row.session.provider.rawValue();
    case ProviderNameRole:
        return row.session.provider.name();
    case MarkerRole:
        return row.marker();
    case PhaseRole:
        return QString::fromLatin1(rawValue(row.phase));
    case PhaseLabelRole:
        return label(row.phase);
    case AttentionRole:
        return row.attentionReason().value_or(QString());
    case ProjectRole:
        return row.projectText();
    case TimeTextRole: {
        const auto at = row.lastActiveAt();
        if (!at || !m_store)
            return QString();
        // The text from the last refresh is preferred, so a view that reads one row later than
        // another still gets the same dating.
        return row.activityTimeText.value_or(LuneDateTexts::relativeTime(*at, m_store->now()));
    }
    case TimeTooltipRole: {
        const auto at = row.lastActiveAt();
        return at && m_store ? LuneL(u"最近活动于 "_s) +
                                   LuneDateTexts::dateTime(*at, m_shown.clock,
                                                           LuneLocalization::shared().resolvedLanguage())
                             : QString();
    }
    case SelectedRole:
        return row.selected;
    case ExpandedRole:
        return row.expanded;
    case HeadTooltipRole:
        return row.expanded ? LuneL(u"收起动态"_s) : LuneL(u"查看动态与后续操作"_s);
    case AccessibleNameRole:
        return row.accessibilityLabel();
    case AccessibleValueRole:
        return row.expanded ? LuneL(u"已展开"_s) : LuneL(u"已收起"_s);
    default:
        return {};
    }
}

QHash<int, QByteArray> SessionWorkspaceModel::roleNames() const
{
    return {{SessionIdRole, "sessionId"},
            {TitleRole, "title"},
            {ProviderIdRole, "providerId"},
            {ProviderNameRole, "providerName"},
            {MarkerRole, "marker"},
            {PhaseRole, "phase"},
            {PhaseLabelRole, "phaseLabel"},
            {AttentionRole, "attention"},
            {ProjectRole, "project"},
            {TimeTextRole, "timeText"},
            {TimeTooltipRole, "timeTooltip"},
            {SelectedRole, "selected"},
            {ExpandedRole, "expanded"},
            {HeadTooltipRole, "headTooltip"},
            {AccessibleNameRole, "accessibleName"},
            {AccessibleValueRole, "accessibleValue"}};
}

QString SessionWorkspaceModel::countText() const
{
    if (!m_store)
        return {};
    // A limit of 20 with 35 matches reads "20 / 35"; a limit of 50 with 12 matches reads "12 /
    // 12".
    const qint64 limit = std::min<qint64>(m_shown.sessionLimit, m_matching);
    return LuneL(u"{0} / {1} 项动态"_s, limit, qint64(m_matching));
}

bool SessionWorkspaceModel::showsCodexLimit() const
{
    return m_store && !m_shown.sessions.showingDemoData && m_shown.sessions.codexHasMoreThreads;
}

QString SessionWorkspaceModel::emptyTitle() const
{
    return showsConnectButton() ? LuneL(u"还没有动态"_s) : LuneL(u"没有匹配的动态"_s);
}

QString SessionWorkspaceModel::emptyDetail() const
{
    return showsConnectButton() ? LuneL(u"连接来源后，在这里看看进展"_s)
                                : LuneL(u"试试其他关键词或筛选条件"_s);
}

bool SessionWorkspaceModel::showsConnectButton() const
{
    // Looks at the unfiltered list. With three sessions and a search that matches none of them
    // this is false, and the empty texts speak of no match instead of a missing source.
    return !m_store || m_shown.sessions.sessions.isEmpty();
}

int SessionWorkspaceModel::animationDuration() const
{
    // A duration of 0 turns the animation off; a missing store, the setting or reduced motion is
    // each enough.
    return m_store && m_shown.animations && !m_reduceMotion ? animationMilliseconds : 0;
}

QString SessionWorkspaceModel::filter() const
{
    return m_store ? m_shown.sessions.filter : QString();
}

QString SessionWorkspaceModel::search() const
{
    return m_store ? m_shown.sessions.search : QString();
}

void SessionWorkspaceModel::toggle(const QString& sessionID)
{
    if (!m_store)
        return;
    const bool wasExpanded = m_expanded == sessionID;
    // Set before the store call, so a refresh caused by the selection already sees the new
    // expansion. It holds an id rather than a row number, so it survives reordering and applies
    // again if the session leaves the list and returns.
    m_expanded = wasExpanded ? std::nullopt : std::optional<QString>(sessionID);
    m_store->sessions().setSelectedSessionID(sessionID);
    // Needed when the session was already selected, as then the expansion is the only thing that
    // changed.
    refresh();
}

void SessionWorkspaceModel::setSearch(const QString& search)
{
    // Text equal to the store's is not sent back, so a field refilled from search does not trigger
    // another change.
    if (m_store && m_shown.sessions.search != search)
        m_store->sessions().setSearch(search);
}

void SessionWorkspaceModel::clearSearch()
{
    setSearch(QString());
}

void SessionWorkspaceModel::selectFilter(const QString& value)
{
    if (m_store && filterValues.contains(value))
        m_store->sessions().setSessionFilter(value);
}

void SessionWorkspaceModel::connectAgents()
{
    if (m_store)
        m_store->sessions().showConnections();
}

void SessionWorkspaceModel::pageShown()
{
    if (m_store && m_shown.sessions.sessionShowings > 0)
        revealSelection();
}

void SessionWorkspaceModel::revealSelection()
{
    if (!m_store)
        return;
    const auto selected = m_shown.sessions.selectedSessionID;
    if (!selected)
        return;
    // Rows are the first part of this list in the same order, so an index here is also the row
    // number. A selected session that the filter hides is not found, and nothing is requested.
    const QList<AgentSession>& matching = m_shown.sessions.filteredSessions;
    for (qsizetype index = 0; index < matching.size(); ++index) {
        if (matching.at(index).id != *selected)
            continue;
        // Beyond the shown rows there is no row to bring into view.
        if (index < m_rows.size())
            Q_EMIT revealRequested(int(index));
        return;
    }
}

} // namespace ferrolune
