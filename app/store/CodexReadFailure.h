#pragma once

#include "core/codex/CodexReadError.h"

#include <exception>
#include <optional>

namespace ferrolune {

// How a failed Codex read (overview or history) ended: cancelled, with a read error, or with
// anything else, which shows as a failed request.
struct CodexReadFailure
{
    bool cancelled = false;
    std::optional<CodexReadError> readError;

    // The error the user is shown.
    CodexReadError shown() const;

    static CodexReadFailure of(std::exception_ptr error);
};

} // namespace ferrolune
