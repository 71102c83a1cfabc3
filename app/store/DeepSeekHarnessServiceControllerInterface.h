#pragma once

#include "app/store/DeepSeekHarnessCredentialsInterface.h"
#include "core/harness/DeepSeekHarnessActivityEvidence.h"
#include "core/model/AccountBalanceSnapshot.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

namespace ferrolune {

// The dsh service controller as the store drives and reads it; its saved connection is the
// credentials interface's.
class DeepSeekHarnessServiceControllerInterface : public QObject, public DeepSeekHarnessCredentialsInterface
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~DeepSeekHarnessServiceControllerInterface() override = default;
    Q_DISABLE_COPY_MOVE(DeepSeekHarnessServiceControllerInterface)

    // Nothing when unchanged.
    virtual void configure(bool active) = 0;
    virtual void disconnect(bool userInitiated) = 0;
    // Reads the account balance once; balanceRefreshing holds while the read runs.
    virtual void readBalance() = 0;
    [[nodiscard]] virtual bool enabled() const = 0;
    // The service answered the last session-list read.
    [[nodiscard]] virtual bool connected() const = 0;
    [[nodiscard]] virtual bool statusReadLimited() const = 0;
    [[nodiscard]] virtual std::optional<QString> error() const = 0;
    [[nodiscard]] virtual std::optional<QString> balanceError() const = 0;
    [[nodiscard]] virtual bool balanceRefreshing() const = 0;
    [[nodiscard]] virtual std::optional<AccountBalanceSnapshot> balance() const = 0;
    [[nodiscard]] virtual std::optional<DeepSeekHarnessActivityEvidence> activityEvidence() const = 0;

Q_SIGNALS:
    // What the sessions merge reads changed.
    void changed();
    // Anything above changed, the credential's state included.
    void stateChanged();
};

} // namespace ferrolune
