#pragma once

#include "core/model/AgentProvider.h"
#include "core/model/UsageSnapshot.h"
#include "core/usage/AccountUsageState.h"

#include <QHash>
#include <QList>
#include <QObject>

namespace ferrolune {

// The vendor account-quota controller as the store drives and reads it.
class AccountUsageControllerInterface : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~AccountUsageControllerInterface() override = default;
    Q_DISABLE_COPY_MOVE(AccountUsageControllerInterface)

    // On from off refreshes every provider; off stops every read, also when already off.
    virtual void configure(bool active) = 0;
    virtual void refresh(const AgentProvider& provider) = 0;
    // Refreshes every provider never attempted or last attempted at least 60 s ago.
    virtual void refreshAll() = 0;
    virtual void setKimiEnabled(bool enabled) = 0;
    virtual void setWorkBuddyEnabled(bool enabled) = 0;
    [[nodiscard]] virtual QHash<AgentProvider, AccountUsageState> states() const = 0;
    // The providers' non-empty snapshots in the reader's order: WorkBuddy, then Kimi Code.
    [[nodiscard]] virtual QList<UsageSnapshot> snapshots() const = 0;
    // Whether the reader finds the provider's credential file readable; a controller without
    // a reader finds none.
    [[nodiscard]] virtual bool isAvailable(const AgentProvider& provider) const
    {
        Q_UNUSED(provider)
        return false;
    }

Q_SIGNALS:
    void changed();
};

} // namespace ferrolune
