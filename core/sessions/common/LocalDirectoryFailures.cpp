#include "core/sessions/common/LocalDirectoryFailures.h"

namespace ferrolune {

LocalDirectoryError::Case LocalDirectoryFailures::reason() const
{
    using Case = LocalDirectoryError::Case;
    for (const Case reason : {Case::unsafePath, Case::accessDenied, Case::readFailed,
                              Case::invalidSessionMetadata, Case::unsupportedFormat}) {
        if (cases.contains(reason))
            return reason;
    }
    return Case::unsupportedFormat;
}

} // namespace ferrolune
