#pragma once

#include <QString>
#include <optional>

namespace ferrolune {

// The OpenCode server connection as its form shows it.
struct WorkbenchOpenCodeState
{
    bool enabled = false;
    // Nothing until the server answered.
    std::optional<QString> version;
    // The version is one the reader was checked against.
    bool versionVerified = true;
    std::optional<QString> error;

    friend bool operator==(const WorkbenchOpenCodeState&, const WorkbenchOpenCodeState&) = default;
};

} // namespace ferrolune
