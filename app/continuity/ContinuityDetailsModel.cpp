/*
 * Derives what a record's details pane shows from the store's state and holds it until the next
 * refresh. refresh looks the record up by its id, builds the header and the linked entries, renews
 * the session watches and then emits changed once for all of it. Because watching publishes a new
 * state, which leads back to refresh, the ids already watched are remembered and an unchanged list
 * ends the cycle.
 */
#include "app/continuity/ContinuityDetailsModel.h"

#include "app/continuity/ContinuityRecordList.h"
#include "app/continuity/ContinuityTexts.h"
#include "app/design/LuneDateTexts.h"
#include "core/codex/CodexSessionID.h"
#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

ContinuityDetailsModel::ContinuityDetailsModel(QObject* parent) : ContinuityStoreModel(parent) {}

ContinuityDetailsModel::~ContinuityDetailsModel()
{
    // Ending the watches publishes a state this object must no longer hear.
    if (m_store)
        m_store->disconnect(this);
    m_watches.clear();
}

void ContinuityDetailsModel::releaseStore()
{
    // Both must go together: if the ids stayed, the same record under a new store would look
    // already watched and get no watches.
    m_watches.clear();
    m_watchedIDs.clear();
}

void ContinuityDetailsModel::setRecordID(const QString& id)
{
    if (m_recordID == id)
        return;
    m_recordID = id;
    // Refreshing before the signal means that whoever hears of the new id already finds the new
    // record's data.
    refresh();
    Q_EMIT recordIDChanged();
}

bool ContinuityDetailsModel::canEdit() const
{
    return m_store && !m_store->state().detail.storageError;
}

QString ContinuityDetailsModel::goal() const
{
    // No record gives an empty text, while a record without a goal gives a placeholder.
    if (!m_record)
        return {};
    return m_record->goal.isEmpty() ? LuneL(u"尚未记录目标"_s) : m_record->goal;
}

void ContinuityDetailsModel::refresh()
{
    // Everything is emptied first, so a missing store or a record that is no longer visible leaves
    // a blank pane and not the previous content.
    m_record.reset();
    m_header = {};
    m_linked.clear();
    if (m_store) {
        const WorkbenchState& state = m_store->state();
        m_record = visibleRecord(m_recordID);
        if (m_record) {
            const ContinuityRecord& record = *m_record;
            m_header = {
                .title = record.title,
                .stateLabel = label(record.state),
                .stateTone = ContinuityRecordList::tone(record.state),
                .progressLine = LuneL(u"上次进展 · {0}"_s,
                                      LuneDateTexts::relativeTime(record.lastProgressAt, m_store->now())),
                .progressHelp = ContinuityTexts::fullDateShortTime(record.lastProgressAt),
                .lastProgress = record.lastProgress,
                .evidence = label(record.evidence),
                .evidenceHelp = LuneL(u"记录保存于 {0}。来源对话有新内容时，这段进度不会自动改写。"_s,
                                      ContinuityTexts::fullDateShortTime(record.savedAt)),
            };
            m_linked = linkedEntries(record, state);
        }
    }
    watchLinked();
    Q_EMIT changed();
}

void ContinuityDetailsModel::watchLinked()
{
    // Without a record the list is empty, which ends the watches still held.
    const QStringList ids = m_record ? m_record->sourceSessionIDs : QStringList();
    if (ids == m_watchedIDs)
        return;
    // Set before the watches are made: the publishing they cause can re-enter this method, and the
    // inner call must find equal ids and return.
    m_watchedIDs = ids;
    // Watching publishes again; the new watches are made before the old ones end.
    std::vector<std::unique_ptr<SessionWatch>> watches;
    // The store is set whenever there are ids, since refresh finds a record only through it.
    for (const QString& id : ids) {
        watches.push_back(std::make_unique<SessionWatch>());
        watches.back()->watch(m_store, id);
    }
    // The old watches now sit in the local vector and end with it on return, so a session present
    // in both lists stays watched throughout.
    std::swap(watches, m_watches);
}

QList<LinkedSessionEntry> ContinuityDetailsModel::linkedEntries(const ContinuityRecord& record,
                                                                const WorkbenchState& state)
{
    QList<LinkedSessionEntry> entries;
    // Each id yields one entry, found or not, so the list is as long as linkedCount says and keeps
    // the record's order.
    for (const QString& id : record.sourceSessionIDs) {
        const auto found = std::find_if(state.sessions.sessions.cbegin(), state.sessions.sessions.cend(),
                                        [&](const AgentSession& session) { return session.id == id; });
        if (found == state.sessions.sessions.cend()) {
            entries.append({.kind = u"unavailable"_s,
                            .id = id,
                            .title = LuneL(u"关联对话暂不可用，记下的进度仍保留"_s)});
            continue;
        }
        const AgentSession& session = *found;
        QStringList codexLines;
        // Only a session whose id yields a Codex thread id gets these lines; for others the list
        // stays empty.
        if (CodexSessionID::threadID(session.id)) {
            const WorkbenchSessionFacts facts = state.detail.factsOf(session.id);
            codexLines.append(facts.historyReadAt ? LuneL(u"内容读取于 {0}"_s,
                                                          state.settings.dateTimeText(*facts.historyReadAt))
                                                  : LuneL(u"正文尚未读取"_s));
            if (facts.historyHasMore)
                codexLines.append(LuneL(u"已读取最近部分内容，更早的对话尚未载入"_s));
            // Already in the interface language.
            codexLines.append(state.window.codexConnectionStatus);
        }
        // An update time at or below -unixEpochToReferenceSeconds counts as unknown and gets a
        // text without a date.
        entries.append({
            .kind = u"session"_s,
            .id = id,
            .title = session.title,
            .provider = session.provider.rawValue(),
            .providerName = session.provider.name(),
            .updateLine = session.updatedAt > -unixEpochToReferenceSeconds
                              ? LuneL(u"对话更新于 {0}"_s, state.settings.dateTimeText(session.updatedAt))
                              : LuneL(u"对话更新时间未知"_s),
            .codexLines = codexLines,
            .help = LuneL(u"在 Ferrolune 中查看关联对话：{0}"_s, session.title),
        });
    }
    return entries;
}

void ContinuityDetailsModel::openSession(const QString& id)
{
    if (m_store)
        m_store->continuity().openSession(id);
}

} // namespace ferrolune
