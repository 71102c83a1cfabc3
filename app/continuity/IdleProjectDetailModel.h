#pragma once

#include "app/continuity/ContinuityStoreModel.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// The head of the idle project's decision page; `count` is empty when every session is listed.
struct IdleProjectCard
{
    Q_GADGET
    QML_VALUE_TYPE(idleProjectCard)
    // The project's folder, which names it: empty when no project is shown.
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString displayName MEMBER displayName)
    Q_PROPERTY(QString idleDays MEMBER idleDays)
    Q_PROPERTY(QString lastActive MEMBER lastActive)
    Q_PROPERTY(QString decision MEMBER decision)
    Q_PROPERTY(QString resume MEMBER resume)
    Q_PROPERTY(QString count MEMBER count)

public:
    QString id;
    QString displayName;
    QString idleDays;
    QString lastActive;
    QString decision;
    QString resume;
    QString count;
};

// One recent session of the idle project.
struct IdleSessionRow
{
    Q_GADGET
    QML_VALUE_TYPE(idleSessionRow)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString provider MEMBER provider)
    Q_PROPERTY(QString age MEMBER age)
    // What a screen reader says of the row: its title, agent and age.
    Q_PROPERTY(QString accessibleName MEMBER accessibleName)

public:
    QString id;
    QString title;
    QString provider;
    QString age;
    QString accessibleName;
};

// One snooze or threshold choice: a number of days and its label; `checked` marks the current one.
struct IdleDayChoice
{
    Q_GADGET
    QML_VALUE_TYPE(idleDayChoice)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(int days MEMBER days)
    Q_PROPERTY(bool checked MEMBER checked)

public:
    QString label;
    int days = 0;
    bool checked = false;
};

// The decision page of the current idle project and the idle threshold menu: texts, which
// controls are enabled, and one call of the store per choice.
class IdleProjectDetailModel : public ferrolune::ContinuityStoreModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ferrolune::IdleProjectCard project READ project NOTIFY changed)
    Q_PROPERTY(QList<ferrolune::IdleSessionRow> recentSessions READ recentSessions NOTIFY changed)
    Q_PROPERTY(bool canDecide READ canDecide NOTIFY changed)
    Q_PROPERTY(bool canResume READ canResume NOTIFY changed)
    Q_PROPERTY(QString openError READ openError NOTIFY changed)
    Q_PROPERTY(QList<ferrolune::IdleDayChoice> snoozeChoices READ snoozeChoices NOTIFY changed)
    Q_PROPERTY(QList<ferrolune::IdleDayChoice> thresholdChoices READ thresholdChoices NOTIFY changed)
    Q_PROPERTY(QString thresholdTitle READ thresholdTitle NOTIFY changed)

public:
    explicit IdleProjectDetailModel(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(IdleProjectDetailModel)
    IdleProjectCard project() const;
    QList<IdleSessionRow> recentSessions() const;
    bool canDecide() const;
    bool canResume() const;
    QString openError() const;
    QList<IdleDayChoice> snoozeChoices() const;
    QList<IdleDayChoice> thresholdChoices() const;
    QString thresholdTitle() const;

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
