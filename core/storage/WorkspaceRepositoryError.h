#pragma once

#include <QString>
#include <cstdint>
#include <exception>

namespace ferrolune {

// Why workspace.json was not read or not saved; the file on disk is left as it was.
class WorkspaceRepositoryError final : public std::exception
{
public:
    enum class Case
    {
        unsupportedSchemaVersion,
        invalidArchive,
        changed
    };

    static WorkspaceRepositoryError unsupportedSchemaVersion(std::int64_t version)
    {
        return WorkspaceRepositoryError(Case::unsupportedSchemaVersion, version);
    }
    static WorkspaceRepositoryError invalidArchive()
    {
        return WorkspaceRepositoryError(Case::invalidArchive);
    }
    static WorkspaceRepositoryError changed() { return WorkspaceRepositoryError(Case::changed); }

    Case kind() const noexcept { return m_kind; }
    // The version found, for unsupportedSchemaVersion.
    std::int64_t version() const noexcept { return m_version; }

    // The user's message in the current interface language.
    QString message() const;
    const char* what() const noexcept override;

    friend bool operator==(const WorkspaceRepositoryError& a, const WorkspaceRepositoryError& b)
    {
        return a.m_kind == b.m_kind && a.m_version == b.m_version;
    }

private:
    explicit WorkspaceRepositoryError(Case kind, std::int64_t version = 0) : m_kind(kind), m_version(version)
    {}

    Case m_kind;
    std::int64_t m_version;
};

} // namespace ferrolune
