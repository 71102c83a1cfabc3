#pragma once

#include "core/model/AgentSession.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace ferrolune {

struct WorkbenchState;
struct WorkbenchSessionFacts;

// A button of an expanded session row: caption, state and help; an empty label leaves it out.
struct SessionDetailButton
{
    Q_GADGET
    QML_VALUE_TYPE(sessionDetailButton)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(bool enabled MEMBER enabled)
    Q_PROPERTY(bool prominent MEMBER prominent)
    Q_PROPERTY(QString help MEMBER help)

public:
    QString label;
    bool enabled = false;
    bool prominent = false;
    QString help;
    friend bool operator==(const SessionDetailButton&, const SessionDetailButton&) = default;
};

// What an expanded session row shows below its head, derived from the store at one redraw. An
// empty text is an element left out.
struct SessionDetail
{
    Q_GADGET
    QML_VALUE_TYPE(sessionDetail)
    Q_PROPERTY(QString summary MEMBER summary)
    Q_PROPERTY(QString activity MEMBER activity)
    Q_PROPERTY(QString activityTooltip MEMBER activityTooltip)
    Q_PROPERTY(QString model MEMBER model)
    Q_PROPERTY(QString modelTime MEMBER modelTime)
    Q_PROPERTY(QString modelTimeTooltip MEMBER modelTimeTooltip)
    Q_PROPERTY(ferrolune::SessionDetailButton open MEMBER open)
    Q_PROPERTY(ferrolune::SessionDetailButton copyTitle MEMBER copyTitle)
    Q_PROPERTY(ferrolune::SessionDetailButton progress MEMBER progress)
    Q_PROPERTY(QString popoutLabel MEMBER popoutLabel)
    Q_PROPERTY(QString sourceDetail MEMBER sourceDetail)
    Q_PROPERTY(QString signInHint MEMBER signInHint)
    Q_PROPERTY(QString progressHint MEMBER progressHint)
    Q_PROPERTY(QString readError MEMBER readError)

public:
    using Button = SessionDetailButton;

    // What the progress button does.
    enum class Progress
    {
        continueRecord,
        save,
        read,
        none
    };

    QString summary;
    QString activity;
    QString activityTooltip;
    QString model;
    QString modelTime;
    QString modelTimeTooltip;
    Button open;
    Button copyTitle;
    Button progress;
    Progress progressKind = Progress::none;
    std::optional<QString> existingRecordID;
    QString popoutLabel;
    QString sourceDetail;
    QString signInHint;
    QString progressHint;
    QString readError;

    // The detail of `session`, at the phase the store decided, with its watched facts.
    static SessionDetail make(const WorkbenchState& state, const AgentSession& session,
                              const WorkbenchSessionFacts& facts);

    friend bool operator==(const SessionDetail&, const SessionDetail&) = default;
};

} // namespace ferrolune
