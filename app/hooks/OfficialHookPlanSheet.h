#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// The change preview sheet of one pending hook plan: its texts and which blocks show.
struct OfficialHookPlanSheet
{
    Q_GADGET
    QML_VALUE_TYPE(officialHookPlanSheet)
    Q_PROPERTY(QString heading MEMBER heading)
    Q_PROPERTY(QString targetLabel MEMBER targetLabel)
    Q_PROPERTY(QString targetPath MEMBER targetPath)
    Q_PROPERTY(QString ownChanges MEMBER ownChanges)
    Q_PROPERTY(QString limits MEMBER limits)
    Q_PROPERTY(QStringList notes MEMBER notes)
    Q_PROPERTY(QString preview MEMBER preview)
    Q_PROPERTY(bool consentBlock MEMBER consentBlock)
    Q_PROPERTY(QString noChange MEMBER noChange)
    Q_PROPERTY(QString consent MEMBER consent)
    Q_PROPERTY(QString confirmNote MEMBER confirmNote)
    Q_PROPERTY(QString noAction MEMBER noAction)
    Q_PROPERTY(QString error MEMBER error)
    Q_PROPERTY(QString cancel MEMBER cancel)
    Q_PROPERTY(QString confirm MEMBER confirm)

public:
    // The agent's name and what the sheet previews, as one title.
    QString heading;
    QString targetLabel;
    QString targetPath;
    QString ownChanges;
    // empty for a removal
    QString limits;
    // What the change does and how the file is written, in the interface language.
    QStringList notes;
    QString preview;
    bool consentBlock = false;
    QString noChange;
    QString consent;
    QString confirmNote;
    QString noAction;
    QString error;
    QString cancel;
    QString confirm;

    friend bool operator==(const OfficialHookPlanSheet&, const OfficialHookPlanSheet&) = default;
};

} // namespace ferrolune
