#pragma once

#include "app/continuity/ContinuityStoreModel.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// One idle project of the list; `providers` holds at most three.
struct IdleProjectRow
{
    Q_GADGET
    QML_VALUE_TYPE(idleProjectRow)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString displayName MEMBER displayName)
    Q_PROPERTY(QStringList providers MEMBER providers)
    Q_PROPERTY(QString latestTitle MEMBER latestTitle)
    Q_PROPERTY(QString idleDays MEMBER idleDays)
    Q_PROPERTY(QString sessions MEMBER sessions)
    Q_PROPERTY(bool selected MEMBER selected)

public:
    QString id;
    QString displayName;
    QStringList providers;
    QString latestTitle;
    QString idleDays;
    QString sessions;
    bool selected = false;
};

// One dropped project, restored by its key.
struct DroppedProjectRow
{
    Q_GADGET
    QML_VALUE_TYPE(droppedProjectRow)
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString displayName MEMBER displayName)

public:
    QString key;
    QString displayName;
};

// The idle-project list of the continuity page: recent rows, the long-idle group with its
// drop-all, the empty text, the dropped group with restore, and the storage error.
class IdleProjectsModel : public ferrolune::ContinuityStoreModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<ferrolune::IdleProjectRow> recent READ recent NOTIFY changed)
    Q_PROPERTY(QList<ferrolune::IdleProjectRow> longIdle READ longIdle NOTIFY changed)
    // The first 50 only.
    Q_PROPERTY(QList<ferrolune::DroppedProjectRow> dropped READ dropped NOTIFY changed)
    // Titles of the groups and the drop-all button, and the empty text (empty when not shown).
    Q_PROPERTY(QString longIdleTitle READ longIdleTitle NOTIFY changed)
    Q_PROPERTY(QString dropAllTitle READ dropAllTitle NOTIFY changed)
    Q_PROPERTY(QString droppedTitle READ droppedTitle NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    // Empty while the book is usable.
    Q_PROPERTY(QString storageError READ storageError NOTIFY changed)

public:
    static constexpr int droppedShown = 50;

    explicit IdleProjectsModel(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(IdleProjectsModel)
    QList<IdleProjectRow> recent() const { return rows(false); }
    QList<IdleProjectRow> longIdle() const { return rows(true); }
    QList<DroppedProjectRow> dropped() const;
    QString longIdleTitle() const;
    QString dropAllTitle() const;
    QString droppedTitle() const;
    QString emptyText() const;
    QString storageError() const;

    Q_INVOKABLE void select(const QString& id);
    Q_INVOKABLE void dropAllLongIdle();
    Q_INVOKABLE void restore(const QString& key);
    Q_INVOKABLE void reload();

Q_SIGNALS:

private:
    QList<IdleProjectRow> rows(bool longIdle) const;
    QList<IdleProject> projects() const;
    qsizetype longIdleCount() const;
};

} // namespace ferrolune
