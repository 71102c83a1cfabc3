/*
 * Turns continuity records into finished display rows and serves them to a QML view. show() is the
 * only writer: it builds a complete new set of rows and swaps it in when it differs from the old
 * one. data() just hands out those stored values, so an age text is as old as the last show() that
 * changed the rows.
 */
#include "app/continuity/ContinuityRecordList.h"

#include "app/design/LuneDateTexts.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

// Parked and completed share the fallback tone with any value outside the enum.
QString ContinuityRecordList::tone(ContinuityRecord::State state)
{
    switch (state) {
    case ContinuityRecord::State::active:
        return u"blue"_s;
    case ContinuityRecord::State::snoozed:
        return u"amber"_s;
    case ContinuityRecord::State::parked:
    case ContinuityRecord::State::completed:
        break;
    }
    return u"secondary"_s;
}

void ContinuityRecordList::show(const QList<ContinuityRecord>& records, const QString& currentID, Instant now)
{
    QList<Row> rows;
    rows.reserve(records.size());
    for (const ContinuityRecord& record : records) {
        rows.append({.id = record.id,
                     .title = record.title,
                     .lastProgress = record.lastProgress,
                     .age = LuneDateTexts::relativeTime(record.lastProgressAt, now),
                     .stateLabel = label(record.state),
                     .stateTone = tone(record.state),
                     .linkCount = int(record.sourceSessionIDs.size()),
                     .selected = record.id == currentID});
    }
    // Every field takes part in the comparison, so a moved selection or an age text that has
    // advanced causes a reset too. Equal rows return early, which spares the view from rebuilding
    // its delegates.
    if (rows == m_rows)
        return;
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int ContinuityRecordList::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is itself a row and has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ContinuityRecordList::data(const QModelIndex& index, int role) const
{
    // isValid() already rules out negative rows, so only the upper end is left to check.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case recordIdRole:
        return row.id;
    case titleRole:
        return row.title;
    case lastProgressRole:
        return row.lastProgress;
    case ageRole:
        return row.age;
    case stateLabelRole:
        return row.stateLabel;
    case stateToneRole:
        return row.stateTone;
    case linkCountRole:
        return row.linkCount;
    case selectedRole:
        return row.selected;
    default:
        return {};
    }
}

// QML delegates bind to these names. A new role needs an entry here as well as a case in data().
QHash<int, QByteArray> ContinuityRecordList::roleNames() const
{
    return {{recordIdRole, "recordId"},         {titleRole, "title"},
            {lastProgressRole, "lastProgress"}, {ageRole, "age"},
            {stateLabelRole, "stateLabel"},     {stateToneRole, "stateTone"},
            {linkCountRole, "linkCount"},       {selectedRole, "selected"}};
}

} // namespace ferrolune
