#pragma once

#include "core/servers/OpenCodeServerProtocol.h"

#include <QString>

namespace ferrolune {

// What the OpenCode connection form asks of the store.
class OpenCodeIntents
{
public:
    virtual void connectOpenCode(const QString& address, OpenCodeServerProtocol protocol,
                                 const QString& password) = 0;
    virtual void disconnectOpenCode() = 0;

protected:
    ~OpenCodeIntents() = default;
};

} // namespace ferrolune
