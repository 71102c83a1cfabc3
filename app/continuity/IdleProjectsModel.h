#pragma once

#include "app/continuity/ContinuityStoreModel.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// The idle-project list of the continuity page: recent rows, the long-idle group with its
// drop-all, the empty text, the dropped group with restore, and the storage error.
class IdleProjectsModel : public ferrolune::ContinuityStoreModel
{
    Q_OBJECT
    QML_ELEMENT
    // Rows: id, displayName, providers (at most three), latestTitle, idleDays, sessions, selected.
    Q_PROPERTY(QVariantList recent READ recent NOTIFY changed)
    Q_PROPERTY(QVariantList longIdle READ longIdle NOTIFY changed)
    // Rows: key, displayName; the first 50 only.
    Q_PROPERTY(QVariantList dropped READ dropped NOTIFY changed)
    // Labels of the groups, the drop-all button and the empty text (empty when not shown).
    Q_PROPERTY(QVariantMap labels READ labels NOTIFY changed)
    // Empty while the book is usable.
    Q_PROPERTY(QString storageError READ storageError NOTIFY changed)

public:
    static constexpr int droppedShown = 50;

    explicit IdleProjectsModel(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(IdleProjectsModel)
    QVariantList recent() const { return rows(false); }
    QVariantList longIdle() const { return rows(true); }
    QVariantList dropped() const;
    QVariantMap labels() const;
    QString storageError() const;

    Q_INVOKABLE void select(const QString& id);
    Q_INVOKABLE void dropAllLongIdle();
    Q_INVOKABLE void restore(const QString& key);
    Q_INVOKABLE void reload();

Q_SIGNALS:

private:
    QVariantList rows(bool longIdle) const;
    QList<IdleProject> projects() const;
};

} // namespace ferrolune
