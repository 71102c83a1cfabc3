#pragma once

#include "hooksupport/TypedError.h"

#include <QString>
#include <cstdint>

namespace ferrolune {

// The cases of WorkspaceRepositoryError, named WorkspaceRepositoryError::Case.
enum class WorkspaceRepositoryErrorCase
{
    unsupportedSchemaVersion,
    invalidArchive,
    changed
};

template <> struct EnumNames<WorkspaceRepositoryErrorCase>
{
    static constexpr std::array<std::string_view, 3> names{"unsupportedSchemaVersion", "invalidArchive",
                                                           "changed"};
};

// Why workspace.json was not read or not saved; the file on disk is left as it was.
class WorkspaceRepositoryError final : public TypedError<WorkspaceRepositoryErrorCase>
{
public:
    static WorkspaceRepositoryError unsupportedSchemaVersion(std::int64_t version)
    {
        return WorkspaceRepositoryError(Case::unsupportedSchemaVersion, version);
    }
    static WorkspaceRepositoryError invalidArchive()
    {
        return WorkspaceRepositoryError(Case::invalidArchive);
    }
    static WorkspaceRepositoryError changed() { return WorkspaceRepositoryError(Case::changed); }

    // The version found, for unsupportedSchemaVersion.
    std::int64_t version() const noexcept { return m_version; }

    // The user's message in the current interface language.
    QString message() const;

    friend bool operator==(const WorkspaceRepositoryError& a, const WorkspaceRepositoryError& b)
    {
        return a.reason() == b.reason() && a.m_version == b.m_version;
    }

private:
    explicit WorkspaceRepositoryError(Case reason, std::int64_t version = 0)
        : TypedError(reason), m_version(version)
    {}

    std::int64_t m_version;
};

} // namespace ferrolune
