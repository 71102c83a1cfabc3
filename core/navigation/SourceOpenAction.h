#pragma once

#include "core/navigation/SourceDestination.h"

#include <QString>
#include <optional>

namespace ferrolune {

// How a session's source can be opened, or why it cannot.
struct SourceOpenAction
{
    QString label;
    bool isAvailable = false;
    // Why it is unavailable, or what it will do.
    QString detail;
    std::optional<SourceDestination> destination;

    friend bool operator==(const SourceOpenAction&, const SourceOpenAction&) = default;
};

} // namespace ferrolune
