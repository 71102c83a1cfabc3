/*
 * Holds the continuity records and preferences in memory, writes them to the workspace file and
 * answers reminder questions through the inbox. openFiles has to run before loading, saving or any
 * reminder call, since these dereference what it creates. Edits build a changed copy of the list
 * and pass it to persist, which publishes it after a successful write. A storage error blocks both
 * saves and reminder changes. Demo and real records share one stored list, and the session
 * source's current mode decides which of them are visible.
 */
#include "app/store/ContinuityRecords.h"

#include "app/store/CodexHistory.h"
#include "app/store/DataFile.h"
#include "app/store/Publish.h"
#include "app/store/SessionSources.h"
#include "core/codex/CodexSessionID.h"
#include "core/continuity/ReminderPolicy.h"
#include "core/demo/DemoFixtures.h"
#include "core/localization/LuneL.h"
#include "core/storage/ArchiveWriteError.h"
#include "core/storage/WorkspaceRepositoryError.h"
#include "hooksupport/Uuid.h"

#include <QTimeZone>
#include <algorithm>
#include <optional>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

// The error's own text where it has one; a refused write or read of the file otherwise reads
// as the repository's matching case.
QString workspaceErrorText(const std::exception_ptr& error)
{
    // Rethrowing lets the catch clauses sort the error by type. Of the write errors only the
    // changed case has its own text; the others fall through to the invalid archive text, as does
    // any unknown exception.
    try {
        std::rethrow_exception(error);
    } catch (const WorkspaceRepositoryError& failure) {
        return failure.message();
    } catch (const ArchiveWriteError& failure) {
        if (failure.reason() == ArchiveWriteError::Case::changed)
            return WorkspaceRepositoryError::changed().message();
    } catch (...) {
    }
    return WorkspaceRepositoryError::invalidArchive().message();
}

// The system's time zone. Qt checks the zone files on every question, and every build of a view
// asks for the due records; the zone is asked again once a minute of `uptime` has passed, so a
// changed zone is still taken up within a minute. The store lives on the main thread.
const QTimeZone& calendar(double uptime)
{
    constexpr double keepSeconds = 60;
    static std::optional<QTimeZone> zone;
    static double askedAt = 0;
    // With the zone asked at uptime 100, a call at 159 reuses it and one at 160 asks again. An
    // uptime below the stored one means the clock started over, and without that test the old zone
    // could stay far longer than a minute.
    if (!zone || uptime - askedAt >= keepSeconds || uptime < askedAt) {
        zone = QTimeZone::systemTimeZone();
        askedAt = uptime;
    }
    return *zone;
}

} // namespace

ContinuityRecords::ContinuityRecords(Uses uses, QObject* parent)
    : QObject(parent), m_uses(std::move(uses)), m_continuityFilter(u"闲置项目"_s)
{}

void ContinuityRecords::openFiles()
{
    m_repository.emplace(dataFile(m_uses.dataDirectory, u"workspace.json"_s));
    m_reminderInbox =
        m_uses.reminderInbox(dataFile(m_uses.dataDirectory, u"reminder-acknowledgements.json"_s));
}

// When the repository has no archive, the records and preferences already in memory are written,
// so they must be set before this call. A failed load and a failed first save end in the same
// storage error.
void ContinuityRecords::loadWorkspace()
{
    try {
        if (const std::optional<WorkspaceArchive> archive = m_repository->load()) {
            setRecords(archive->records);
            setPreferences(archive->preferences);
            return;
        }
        m_repository->save(WorkspaceArchive{1, m_records, m_preferences});
    } catch (...) {
        failStorage(workspaceErrorText(std::current_exception()));
    }
}

// Setting this error is what turns the object read-only: persist and changeReminder test it before
// they touch a file.
void ContinuityRecords::failStorage(const QString& description)
{
    publish(this, m_storageError,
            std::optional<QString>(
                LuneL(u"本地记录无法读取，已保留原文件。当前以只读示例展示：{0}"_s, description)),
            &ContinuityRecords::storageErrorChanged);
}

void ContinuityRecords::setRecords(QList<ContinuityRecord> records)
{
    publish(this, m_records, std::move(records), &ContinuityRecords::recordsChanged);
}

void ContinuityRecords::setPreferences(const UserPreferences& preferences)
{
    publish(this, m_preferences, preferences, &ContinuityRecords::preferencesChanged);
}

void ContinuityRecords::setSelectedRecordID(std::optional<QString> id)
{
    publish(this, m_selectedRecordID, std::move(id), &ContinuityRecords::selectedRecordIDChanged);
}

void ContinuityRecords::setContinuityFilter(QString filter)
{
    publish(this, m_continuityFilter, std::move(filter), &ContinuityRecords::continuityFilterChanged);
}

// Returns copies passed through DemoFixtures::shown, so edits to them do not reach m_records;
// changes go through persist.
QList<ContinuityRecord> ContinuityRecords::visibleRecords() const
{
    const bool demo = m_uses.sessions.showingDemoData();
    QList<ContinuityRecord> visible;
    for (const ContinuityRecord& record : m_records) {
        if (record.isDemo == demo)
            visible.append(DemoFixtures::shown(record));
    }
    return visible;
}

// With no record in the current mode the selection is cleared, so it cannot keep pointing at a
// record of the other mode.
void ContinuityRecords::selectFirstRecord()
{
    const QList<ContinuityRecord> visible = visibleRecords();
    setSelectedRecordID(visible.isEmpty() ? std::nullopt : std::optional<QString>(visible.first().id));
}

// These records are derived from the current sessions on every call and are not stored, so a
// session's new activity counts without a save.
QList<ContinuityRecord> ContinuityRecords::reminderRecords() const
{
    const QList<AgentSession>& sessions = m_uses.sessions.sessions();
    QList<ContinuityRecord> effective;
    for (const ContinuityRecord& record : visibleRecords())
        effective.append(ReminderPolicy::effectiveRecord(record, sessions));
    return effective;
}

QList<ContinuityRecord> ContinuityRecords::dueRecords() const
{
    return m_reminderInbox->dueRecords(reminderRecords(), m_preferences, m_uses.clock.now(),
                                       calendar(m_uses.clock.uptime()));
}

// Shared path of acknowledging and restoring. The callback gets the freshly derived reminder
// record, not the stored one, and its result decides only about the success toast.
void ContinuityRecords::changeReminder(const QString& recordID, const QString& done,
                                       const std::function<bool(const ContinuityRecord&)>& change)
{
    if (m_storageError) {
        Q_EMIT toastRequested(LuneL(u"本地续接记录暂不可写，提醒处理状态未改动"_s));
        return;
    }
    const QList<ContinuityRecord> reminders = reminderRecords();
    const auto found = std::find_if(reminders.cbegin(), reminders.cend(),
                                    [&](const ContinuityRecord& record) { return record.id == recordID; });
    // An id that was removed or belongs to the other mode is reported as a changed occurrence, and
    // the inbox is not called.
    if (found == reminders.cend()) {
        Q_EMIT toastRequested(ReminderInboxError(ReminderInboxErrorCase::occurrenceChanged).message());
        return;
    }
    bool changed = false;
    try {
        changed = change(*found);
    } catch (const ReminderInboxError& error) {
        // Views are notified on failure as well, so they read the inbox again instead of keeping
        // what they showed before the attempt.
        Q_EMIT reminderInboxChanged();
        Q_EMIT toastRequested(error.message());
        return;
    } catch (...) {
        Q_EMIT reminderInboxChanged();
        Q_EMIT toastRequested(ReminderInboxError(ReminderInboxErrorCase::storageUnavailable).message());
        return;
    }
    Q_EMIT reminderInboxChanged();
    if (changed)
        Q_EMIT toastRequested(done);
}

// The expected occurrence is the one the caller was looking at. It goes to the inbox beside the
// current record, so the two can be compared there.
void ContinuityRecords::acknowledgeReminder(const QString& recordID, const ReminderOccurrence& expected)
{
    changeReminder(recordID, LuneL(u"已处理这次提醒，续接记录仍保留"_s), [&](const ContinuityRecord& record) {
        return m_reminderInbox->acknowledge(record, expected, m_preferences, m_uses.clock.now(),
                                            calendar(m_uses.clock.uptime()));
    });
}

void ContinuityRecords::restoreReminder(const QString& recordID, const ReminderOccurrence& expected)
{
    changeReminder(
        recordID, LuneL(u"已恢复这次提醒，仍遵守提醒时间与免打扰设置"_s),
        [&](const ContinuityRecord& record) { return m_reminderInbox->restore(record, expected); });
}

void ContinuityRecords::reloadReminderInbox()
{
    m_reminderInbox->reload();
    Q_EMIT reminderInboxChanged();
    // Read after the reload, so the toast tells how this attempt ended.
    const std::optional<ReminderInboxError> error = m_reminderInbox->storageError();
    Q_EMIT toastRequested(error ? error->message() : LuneL(u"已重新读取提醒状态"_s));
}

// Checks run from cheap to final: mode, existing open record, readable history, then the save.
// Each failed check ends with a toast and leaves the stored records as they are.
void ContinuityRecords::saveForLater(const AgentSession& given)
{
    // A view's copy may be stale: the listed session of the same id and mode decides.
    const QList<AgentSession>& listed = m_uses.sessions.sessions();
    const auto current = std::find_if(listed.cbegin(), listed.cend(), [&](const AgentSession& candidate) {
        return candidate.id == given.id && candidate.isDemo == given.isDemo;
    });
    const AgentSession& session = current == listed.cend() ? given : *current;
    if (session.isDemo != m_uses.sessions.showingDemoData()) {
        Q_EMIT toastRequested(LuneL(u"当前显示内容已切换，请返回对应模式后再记下进度"_s));
        return;
    }
    for (const ContinuityRecord& record : visibleRecords()) {
        // A completed record does not count, so a session whose record was closed gets a new one,
        // while an active, snoozed or parked record is opened instead of duplicated.
        if (record.sourceSessionIDs.contains(session.id) &&
            record.state != ContinuityRecord::State::completed) {
            openRecord(record.id);
            Q_EMIT toastRequested(LuneL(u"已打开这条进度记录"_s));
            return;
        }
    }
    CodexHistory& history = m_uses.codexHistory;
    // Only ids that yield a Codex thread id are held back here; sessions of other kinds go
    // straight to the save. Starting a history read does not save anything later by itself: the
    // user has to ask again.
    if (CodexSessionID::threadID(session.id) && !history.codexCanSaveProgress(session.id)) {
        if (!m_uses.observation.historyAccessEnabled) {
            Q_EMIT toastRequested(LuneL(u"请先启用独立对话，再读取内容并记下进度"_s));
        } else if (history.canReadHistory(session.id)) {
            Q_EMIT toastRequested(LuneL(u"请先读取对话内容，再记下进度"_s));
            history.loadCodexHistory(session.id);
        } else {
            Q_EMIT toastRequested(LuneL(u"请先连接 Codex，或等待当前读取结束"_s));
        }
        return;
    }
    // For this provider the summary is not taken over. The record gets a prompt to fill in the
    // progress by hand, and its evidence is marked as user confirmed.
    const bool workBuddy = session.provider == AgentProvider::workBuddy;
    ContinuityRecord record;
    record.id = QString::fromStdString(Uuid::random().text());
    record.title = session.title;
    record.lastProgress = workBuddy ? LuneL(u"尚未读取对话内容，请手动填写进度。"_s) : session.summary;
    if (session.nextStep)
        record.pendingItems = {*session.nextStep};
    record.sourceSessionIDs = {session.id};
    record.evidence = workBuddy ? EvidenceKind::userConfirmed : session.evidence;
    record.state = ContinuityRecord::State::active;
    // The two times differ on purpose: savedAt is the moment of this call, lastProgressAt the
    // session's own last update.
    record.savedAt = m_uses.clock.now();
    record.lastProgressAt = session.updatedAt;
    record.isDemo = session.isDemo;
    // Working on a copy leaves m_records untouched if the save fails. Prepending puts the new
    // record first in the stored order.
    QList<ContinuityRecord> copy = m_records;
    copy.prepend(record);
    if (!persist(copy, m_preferences))
        return;
    // Must follow the save, because openRecord looks the id up in the published records.
    openRecord(record.id);
    Q_EMIT toastRequested(LuneL(u"进度已保存到本机"_s));
}

// An id that is not visible in the current mode is ignored without a signal. The filter and the
// selection are set before the page is requested, so the page opens on the right record.
void ContinuityRecords::openRecord(const QString& id)
{
    const QList<ContinuityRecord> visible = visibleRecords();
    const auto found = std::find_if(visible.cbegin(), visible.cend(),
                                    [&](const ContinuityRecord& record) { return record.id == id; });
    if (found == visible.cend())
        return;
    switch (found->state) {
    // Active and snoozed records share one filter, so snoozing a record does not move it to
    // another list.
    case ContinuityRecord::State::active:
    case ContinuityRecord::State::snoozed:
        setContinuityFilter(u"待续接"_s);
        break;
    case ContinuityRecord::State::parked:
        setContinuityFilter(u"已搁置"_s);
        break;
    case ContinuityRecord::State::completed:
        setContinuityFilter(u"已收尾"_s);
        break;
    }
    setSelectedRecordID(id);
    Q_EMIT pageRequested(WorkbenchPage::continuity);
}

bool ContinuityRecords::persist(const QList<ContinuityRecord>& records, const UserPreferences& preferences)
{
    // After a failed load the memory may not match the file, and a save would overwrite the
    // original with it.
    if (m_storageError) {
        Q_EMIT toastRequested(LuneL(u"请先处理本地记录读取问题，原文件未改动"_s));
        return false;
    }
    try {
        m_repository->save(WorkspaceArchive{1, records, preferences});
    } catch (...) {
        Q_EMIT toastRequested(LuneL(u"保存失败：{0}"_s, workspaceErrorText(std::current_exception())));
        return false;
    }
    // Reached only after the write succeeded. Records go first, so a listener to recordsChanged
    // can still see the old preferences.
    setRecords(records);
    setPreferences(preferences);
    return true;
}

bool ContinuityRecords::updateRecord(const ContinuityRecord& record)
{
    return replaceRecord(record, LuneL(u"进度已保存"_s));
}

bool ContinuityRecords::saveReminderTime(const ContinuityRecord& record)
{
    return replaceRecord(record, LuneL(u"提醒时间已保存"_s));
}

// Refuses a record of the mode not shown, so an editor left open across a switch cannot change
// hidden data.
bool ContinuityRecords::replaceRecord(const ContinuityRecord& record, const QString& saved)
{
    if (record.isDemo != m_uses.sessions.showingDemoData()) {
        Q_EMIT toastRequested(LuneL(u"当前显示内容已切换，请返回对应模式后再修改"_s));
        return false;
    }
    QList<ContinuityRecord> copy = m_records;
    // Matching the mode as well as the id keeps a demo and a real record with equal ids apart. If
    // no record matches, the call returns false without a toast.
    const auto found = std::find_if(copy.begin(), copy.end(), [&](const ContinuityRecord& candidate) {
        return candidate.id == record.id && candidate.isDemo == record.isDemo;
    });
    if (found == copy.end())
        return false;
    *found = record;
    if (!persist(copy, m_preferences))
        return false;
    Q_EMIT toastRequested(saved);
    return true;
}

// Snoozing at time T sets the reminder to T + 86400; every other state clears it, including one
// set by hand. The caller's record is written back whole, so its other fields replace the stored
// ones too.
void ContinuityRecords::setRecordState(const ContinuityRecord& record, ContinuityRecord::State state)
{
    ContinuityRecord changed = record;
    changed.state = state;
    changed.remindAt = state == ContinuityRecord::State::snoozed
                           ? std::optional<Instant>(m_uses.clock.now() + snoozeSeconds)
                           : std::nullopt;
    // The toast names the state chosen: it is the only feedback of the follow-up menu.
    QString done;
    switch (state) {
    case ContinuityRecord::State::snoozed:
        done = LuneL(u"明天会再提醒这件事"_s);
        break;
    case ContinuityRecord::State::parked:
        done = LuneL(u"已搁置这件事，需要时可重新关注"_s);
        break;
    case ContinuityRecord::State::completed:
        done = LuneL(u"已标记为收尾"_s);
        break;
    case ContinuityRecord::State::active:
        done = LuneL(u"已重新关注这件事"_s);
        break;
    }
    // The result can be dropped, as the message for a successful change is shown inside and a
    // refused save brings its own toast.
    replaceRecord(changed, done);
}

} // namespace ferrolune
