#pragma once

#include "core/continuity/ContinuityRecord.h"
#include "hooksupport/Instant.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// The rows of the continuity page's record list. Roles: recordId, title, lastProgress, age (the
// relative age of the last progress), stateLabel, stateTone ("blue", "amber" or "secondary"),
// linkCount (linked session ids, 0 included), selected.
class ContinuityRecordList : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The continuity page makes its list.")

public:
    enum Role
    {
        recordIdRole = Qt::UserRole + 1,
        titleRole,
        lastProgressRole,
        ageRole,
        stateLabelRole,
        stateToneRole,
        linkCountRole,
        selectedRole
    };

    using QAbstractListModel::QAbstractListModel;
    Q_DISABLE_COPY_MOVE(ContinuityRecordList)

    // The colour name of a record state.
    static QString tone(ContinuityRecord::State state);

    // Resets the rows only when they changed.
    void show(const QList<ContinuityRecord>& records, const QString& currentID, Instant now);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Row
    {
        QString id;
        QString title;
        QString lastProgress;
        QString age;
        QString stateLabel;
        QString stateTone;
        int linkCount = 0;
        bool selected = false;

        friend bool operator==(const Row&, const Row&) = default;
    };

    QList<Row> m_rows;
};

} // namespace ferrolune
