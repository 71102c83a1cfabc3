#pragma once

#include "core/servers/OpenCodeServerProtocol.h"

#include <QString>
#include <optional>

namespace ferrolune {

// What the OpenCode connection form asks of the store.
// Its State is what the same views read of the workbench state (WorkbenchState::page).
class OpenCodeIntents
{
public:
    // The OpenCode server connection as its form shows it.
    struct State
    {
        bool enabled = false;
        // Nothing until the server answered.
        std::optional<QString> version;
        // The version is one the reader was checked against.
        bool versionVerified = true;
        std::optional<QString> error;

        friend bool operator==(const State&, const State&) = default;
    };

    virtual void connectOpenCode(const QString& address, OpenCodeServerProtocol protocol,
                                 const QString& password) = 0;
    virtual void disconnectOpenCode() = 0;

protected:
    ~OpenCodeIntents() = default;
};

} // namespace ferrolune
