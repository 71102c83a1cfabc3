#pragma once

#include "app/store/OfficialHookChangesInterface.h"
#include "core/hooks/AgentHookSessionObservation.h"
#include "core/model/AgentSession.h"
#include "core/model/UsageSnapshot.h"
#include "hooksupport/AgentHookProvider.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace ferrolune {

// The official hook controller as the store drives and reads it; the cards' change flow is its
// other face.
class OfficialHookControllerInterface : public QObject, public OfficialHookChangesInterface
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~OfficialHookControllerInterface() override = default;
    Q_DISABLE_COPY_MOVE(OfficialHookControllerInterface)

    // A changed switch clears the live state; polls while active with a feature on.
    virtual void configure(bool sessionsEnabled, bool usageEnabled, bool active) = 0;
    // Pauses the provider's live reading at once and disables its queue connection.
    virtual QCoro::Task<void> disconnect(AgentHookProvider provider) = 0;
    [[nodiscard]] virtual bool isEnabled(AgentHookProvider provider) const = 0;
    [[nodiscard]] virtual bool isQuotaEnabled(AgentHookProvider provider) const = 0;
    [[nodiscard]] virtual QList<AgentHookSessionObservation> observations() const = 0;
    // The observations that may raise a notification, completed turns included, oldest first.
    [[nodiscard]] virtual QList<AgentHookSessionObservation> notificationObservations() const = 0;
    [[nodiscard]] virtual QList<AgentSession> sessionRows() const = 0;
    [[nodiscard]] virtual std::optional<UsageSnapshot> usageSnapshot() const = 0;
    // Whether any provider failed; what the connection check reports.
    [[nodiscard]] virtual bool hasError() const = 0;
    // The user text of the provider's last failure: its own card shows it, no other.
    [[nodiscard]] virtual std::optional<QString> error(AgentHookProvider provider) const = 0;

Q_SIGNALS:
    void changed();
    // Something the cards show changed: the busy flag, the error, the plan, the backup, the
    // registrations, the samples or the choice among them.
    void presentationChanged();
};

} // namespace ferrolune
