#pragma once

#include <QString>

namespace ferrolune {

// One session the dsh service lists: its own identifier and two flags.
struct DeepSeekHarnessSessionState
{
    QString sessionID;
    bool running = false;
    bool available = false;

    friend bool operator==(const DeepSeekHarnessSessionState&, const DeepSeekHarnessSessionState&) = default;
};

} // namespace ferrolune
