#pragma once

#include "app/workbench/HarnessIntents.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// What the dsh connection form shows of the service's state, its messages as plain texts.
struct DeepSeekHarnessServiceFacts
{
    Q_GADGET
    QML_VALUE_TYPE(deepSeekHarnessServiceFacts)
    Q_PROPERTY(bool connected MEMBER connected)
    Q_PROPERTY(bool needsNewURL MEMBER needsNewURL)
    Q_PROPERTY(QString errorText MEMBER errorText)
    Q_PROPERTY(bool balanceRefreshing MEMBER balanceRefreshing)
    Q_PROPERTY(QString balanceText MEMBER balanceText)
    Q_PROPERTY(QString balanceErrorText MEMBER balanceErrorText)
    Q_PROPERTY(bool credentialSaved MEMBER credentialSaved)
    Q_PROPERTY(bool credentialBusy MEMBER credentialBusy)
    Q_PROPERTY(QString credentialErrorText MEMBER credentialErrorText)
    Q_PROPERTY(bool restoreFailed MEMBER restoreFailed)
    Q_PROPERTY(bool forgetNeedsRetry MEMBER forgetNeedsRetry)

public:
    bool connected = false;
    bool needsNewURL = false;
    QString errorText;
    bool balanceRefreshing = false;
    QString balanceText;
    QString balanceErrorText;
    bool credentialSaved = false;
    bool credentialBusy = false;
    QString credentialErrorText;
    bool restoreFailed = false;
    bool forgetNeedsRetry = false;

    static DeepSeekHarnessServiceFacts of(const HarnessIntents::State& state);

    friend bool operator==(const DeepSeekHarnessServiceFacts&, const DeepSeekHarnessServiceFacts&) = default;
};

} // namespace ferrolune
