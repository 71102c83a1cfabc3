#include "core/sessions/common/LocalDirectoryFailures.h"

namespace ferrolune {

std::optional<LocalDirectoryError::Case> LocalDirectoryFailures::reason() const
{
    using Case = LocalDirectoryError::Case;
    if (cases.isEmpty())
        return std::nullopt;
    for (const Case reason : {Case::unsafePath, Case::accessDenied, Case::readFailed,
                              Case::invalidSessionMetadata, Case::unsupportedFormat}) {
        if (cases.contains(reason))
            return reason;
    }
    // A file failed for a reason that says nothing of its format.
    return Case::readFailed;
}

void LocalDirectoryFailures::raise() const
{
    if (const auto failure = reason())
        throw LocalDirectoryError(*failure);
}

} // namespace ferrolune
