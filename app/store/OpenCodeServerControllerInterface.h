#pragma once

#include "core/model/AgentSession.h"
#include "core/servers/OpenCodeActivityEvidence.h"
#include "core/servers/OpenCodeServerProtocol.h"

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
    virtual void connectTo(const QString& address, OpenCodeServerProtocol dialect,
                           const QString& password) = 0;
    [[nodiscard]] virtual QList<AgentSession> sessionRows() const = 0;
    [[nodiscard]] virtual bool enabled() const = 0;
    [[nodiscard]] virtual std::optional<QString> version() const = 0;
    // The version is one the reader was checked against.
    [[nodiscard]] virtual bool versionVerified() const = 0;
    [[nodiscard]] virtual std::optional<QString> error() const = 0;
    [[nodiscard]] virtual std::optional<OpenCodeActivityEvidence> activityEvidence() const = 0;

Q_SIGNALS:
    // What the sessions merge reads changed.
    void changed();
    // What the connection form shows changed: the connection, its version or its error.
    void publishedChanged();
};

} // namespace ferrolune
