#pragma once

#include "core/installations/AgentVersionIssue.h"
#include "hooksupport/TypedError.h"

namespace ferrolune {

// A refused read of installation metadata, classified as the issue it gives the version.
class MetadataFailure final : public TypedError<AgentVersionIssue>
{
public:
    using TypedError::TypedError;

    AgentVersionIssue issue() const noexcept { return reason(); }

    // EPERM and EACCES are accessDenied, ENOENT and ENOTDIR notFound, anything else unsafePath.
    static AgentVersionIssue issueForErrno(int error) noexcept;
    static MetadataFailure fromErrno(int error) noexcept { return MetadataFailure(issueForErrno(error)); }
};

} // namespace ferrolune
