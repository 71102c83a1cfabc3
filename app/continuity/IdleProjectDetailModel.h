#pragma once

#include "app/continuity/ContinuityStoreModel.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// The decision page of the current idle project and the idle threshold menu: texts, which
// controls are enabled, and one call of the store per choice.
class IdleProjectDetailModel : public ferrolune::ContinuityStoreModel
{
    Q_OBJECT
    QML_ELEMENT
    // displayName, idleDays, lastActive, decision, resume, count (empty when all are listed).
    Q_PROPERTY(QVariantMap project READ project NOTIFY changed)
    // One map per recent session: id, title, provider, age.
    Q_PROPERTY(QVariantList recentSessions READ recentSessions NOTIFY changed)
    Q_PROPERTY(bool canDecide READ canDecide NOTIFY changed)
    Q_PROPERTY(bool canResume READ canResume NOTIFY changed)
    Q_PROPERTY(QString openError READ openError NOTIFY changed)
    // One map per snooze choice: label, days.
    Q_PROPERTY(QVariantList snoozeChoices READ snoozeChoices NOTIFY changed)
    // One map per threshold choice: days, label, checked.
    Q_PROPERTY(QVariantList thresholdChoices READ thresholdChoices NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)

public:
    explicit IdleProjectDetailModel(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(IdleProjectDetailModel)
    QVariantMap project() const;
    QVariantList recentSessions() const;
    bool canDecide() const;
    bool canResume() const;
    QString openError() const;
    QVariantList snoozeChoices() const;
    QVariantList thresholdChoices() const;
    QVariantMap texts() const;

    Q_INVOKABLE void resume();
    Q_INVOKABLE void snooze(int days);
    Q_INVOKABLE void drop();
    Q_INVOKABLE void openSession(const QString& id);
    Q_INVOKABLE void setThreshold(int days);

Q_SIGNALS:

private:
    std::optional<IdleProject> current() const;
};

} // namespace ferrolune
