#pragma once

#include "core/model/AgentSession.h"
#include "core/servers/OpenCodeActivityEvidence.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace ferrolune {

// The OpenCode server controller as the store drives and reads it.
class OpenCodeServerControllerInterface : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~OpenCodeServerControllerInterface() override = default;
    Q_DISABLE_COPY_MOVE(OpenCodeServerControllerInterface)

    // Nothing when unchanged.
    virtual void configure(bool active) = 0;
    virtual void disconnect() = 0;
    [[nodiscard]] virtual QList<AgentSession> sessionRows() const = 0;
    [[nodiscard]] virtual bool enabled() const = 0;
    [[nodiscard]] virtual std::optional<QString> version() const = 0;
    [[nodiscard]] virtual std::optional<QString> error() const = 0;
    [[nodiscard]] virtual std::optional<OpenCodeActivityEvidence> activityEvidence() const = 0;

Q_SIGNALS:
    void changed();
};

} // namespace ferrolune
