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

    Case reason() const noexcept { return m_reason; }
    // The version found, for unsupportedSchemaVersion.
    std::int64_t version() const noexcept { return m_version; }

    // The user's message in the current interface language.
    QString message() const;
    const char* what() const noexcept override;

    friend bool operator==(const WorkspaceRepositoryError& a, const WorkspaceRepositoryError& b)
    {
        return a.m_reason == b.m_reason && a.m_version == b.m_version;
    }

private:
    explicit WorkspaceRepositoryError(Case reason, std::int64_t version = 0)
        : m_reason(reason), m_version(version)
    {}

    Case m_reason;
    std::int64_t m_version;
};

} // namespace ferrolune
