/*
 * Edits one record on a private copy and writes it back only if the fields it covers are unchanged
 * in the store since opening. setRecordID takes two copies, one to edit and one to keep as it was.
 * Pending items and decisions are edited as plain text and become lists only in save. save then
 * looks the record up again, compares it with the kept copy, and lays the edits over the stored
 * record before handing it to the store.
 */
#include "app/continuity/ContinuityEditorModel.h"

#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

bool isSpaceOrTab(QChar character)
{
    // A tab is a control character and not in the space category, so it is tested by itself. The
    // category also takes in the no-break and the ideographic space.
    return character == u'\t' || character.category() == QChar::Separator_Space;
}

// The fields a user edits here, side by side for comparison.
auto editedFields(const ContinuityRecord& record)
{
    // The tuple holds references into the record, so comparing copies nothing, but the record must
    // outlive the result.
    return std::tie(record.title, record.goal, record.lastProgress, record.pendingItems, record.decisions,
                    record.sourceSessionIDs);
}

} // namespace

ContinuityEditorModel::ContinuityEditorModel(QObject* parent) : ContinuityStoreModel(parent) {}

QStringList ContinuityEditorModel::lines(const QString& text)
{
    QStringList items;
    // For example, "  a ", a line holding only a tab, and "b c" give the two items "a" and "b c";
    // spaces inside an item stay.
    for (const QString& piece : text.split(u'\n', Qt::SkipEmptyParts)) {
        qsizetype begin = 0;
        qsizetype end = piece.size();
        while (begin < end && isSpaceOrTab(piece.at(begin)))
            ++begin;
        while (end > begin && isSpaceOrTab(piece.at(end - 1)))
            --end;
        if (end > begin)
            items.append(piece.mid(begin, end - begin));
    }
    return items;
}

void ContinuityEditorModel::setRecordID(const QString& id)
{
    if (m_recordID == id)
        return;
    m_recordID = id;
    m_saveError.reset();
    // An id with no visible record leaves a blank copy, whose empty title keeps canSave false.
    m_record = {};
    if (const auto record = visibleRecord(id))
        m_record = *record;
    m_expected = m_record;
    m_pendingText = m_record.pendingItems.join(u'\n');
    m_decisionText = m_record.decisions.join(u'\n');
    Q_EMIT recordIDChanged();
    Q_EMIT fieldsChanged();
    Q_EMIT changed();
}

ContinuityEditorFields ContinuityEditorModel::fields() const
{
    return {.title = m_record.title,
            .goal = m_record.goal,
            .progress = m_record.lastProgress,
            .pending = m_pendingText,
            .decisions = m_decisionText};
}

void ContinuityEditorModel::setField(const QString& name, const QString& value)
{
    if (name == u"title")
        m_record.title = value;
    else if (name == u"goal")
        m_record.goal = value;
    else if (name == u"progress")
        m_record.lastProgress = value;
    else if (name == u"pending")
        m_pendingText = value;
    else if (name == u"decisions")
        m_decisionText = value;
    // Only changed is emitted, not fieldsChanged: saving is judged again on each edit, but the
    // texts are not announced back to the inputs being typed in. An unknown name alters nothing.
    Q_EMIT changed();
}

QList<LinkableSessionRow> ContinuityEditorModel::sessions() const
{
    QList<LinkableSessionRow> sessions;
    if (!m_store)
        return sessions;
    for (const AgentSession& session : m_store->state().sessions.sessions) {
        sessions.append({.id = session.id,
                         .title = session.title,
                         .provider = session.provider.rawValue(),
                         .checked = m_record.sourceSessionIDs.contains(session.id)});
    }
    return sessions;
}

void ContinuityEditorModel::setLinked(const QString& sessionID, bool linked)
{
    // The check keeps a session from being linked twice; a new link goes to the end.
    if (linked && !m_record.sourceSessionIDs.contains(sessionID))
        m_record.sourceSessionIDs.append(sessionID);
    else if (!linked)
        m_record.sourceSessionIDs.removeAll(sessionID);
    Q_EMIT changed();
}

std::optional<ContinuityRecord> ContinuityEditorModel::storedRecord() const
{
    // Looks up by the copy's own id and mode, so the record is not found once the store shows the
    // other mode.
    return m_recordID.isEmpty() ? std::nullopt : visibleRecord(m_record.id, m_record.isDemo);
}

QString ContinuityEditorModel::message() const
{
    // A failed save takes precedence over the other messages and stays until another id is set.
    if (m_saveError)
        return *m_saveError;
    if (m_store && m_store->state().detail.storageError)
        return LuneL(u"本地记录暂时无法保存，原记录仍保留。"_s);
    if (!storedRecord())
        return LuneL(u"这条记录已不在当前模式，请取消后重新打开。"_s);
    return {};
}

bool ContinuityEditorModel::canSave() const
{
    return !m_record.title.trimmed().isEmpty() && m_store && !m_store->state().detail.storageError &&
           storedRecord().has_value();
}

bool ContinuityEditorModel::save()
{
    // Beyond refusing the save, this ensures that the store is set and the stored record exists
    // for the lines below.
    if (!canSave())
        return false;
    m_record.pendingItems = lines(m_pendingText);
    m_record.decisions = lines(m_decisionText);
    m_record.title = m_record.title.trimmed();
    const auto stored = storedRecord();
    // Another writer changed what this sheet writes: saving would silently undo that change.
    if (editedFields(*stored) != editedFields(m_expected)) {
        m_saveError = LuneL(u"这条记录已在其他位置修改，请取消后重新打开。"_s);
        Q_EMIT changed();
        return false;
    }
    // The store's copy keeps what other writers set meanwhile: its state and reminder time.
    ContinuityRecord updated = *stored;
    updated.title = m_record.title;
    updated.goal = m_record.goal;
    updated.lastProgress = m_record.lastProgress;
    updated.pendingItems = m_record.pendingItems;
    updated.decisions = m_record.decisions;
    updated.sourceSessionIDs = m_record.sourceSessionIDs;
    updated.evidence = EvidenceKind::userConfirmed;
    updated.savedAt = m_store->now();
    // The progress time moves only when the progress text differs from the opening copy; editing
    // just the goal renews savedAt and leaves this time alone.
    if (m_record.lastProgress != m_expected.lastProgress)
        updated.lastProgressAt = m_store->now();
    if (m_store->continuity().updateRecord(updated))
        return true;
    // The edits and the opening copy both remain, so save can be called again and makes the same
    // comparison.
    m_saveError = LuneL(u"未能保存修改，原记录仍保留。请检查存储状态后重试。"_s);
    Q_EMIT changed();
    return false;
}

} // namespace ferrolune
