#pragma once

#include "core/connections/LocalDirectoryState.h"
#include "core/installations/AgentInstallation.h"
#include "core/model/AgentProvider.h"

#include <QHash>
#include <QObject>

namespace ferrolune {

// The controller of the directory connections as the store drives and reads it.
class LocalDirectoryControllerInterface : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~LocalDirectoryControllerInterface() override = default;
    Q_DISABLE_COPY_MOVE(LocalDirectoryControllerInterface)

    // On from off refreshes every directory provider with force; off stops every read.
    virtual void configure(bool active) = 0;
    virtual void refresh(const AgentProvider& provider, bool force) = 0;
    virtual void setEnabled(bool enabled, const AgentProvider& provider) = 0;
    // Rescans the agent installations unless a scan runs.
    virtual void scan() = 0;
    // True from scan() until its result is applied.
    [[nodiscard]] virtual bool scanning() const = 0;
    [[nodiscard]] virtual QHash<AgentProvider, LocalDirectoryState> states() const = 0;
    // Each directory provider's sessions, in the providers' order.
    [[nodiscard]] virtual QList<AgentSession> sessions() const = 0;
    [[nodiscard]] virtual QHash<AgentProvider, AgentInstallation> installations() const = 0;
    // Begins with "Ferrolune connection check v1"; no paths, accounts or contents.
    [[nodiscard]] virtual QString diagnosticReport() const = 0;

Q_SIGNALS:
    void changed();
};

} // namespace ferrolune
