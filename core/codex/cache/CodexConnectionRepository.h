#pragma once

#include "core/codex/cache/CodexConnectionArchive.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace ferrolune {

// Reads and replaces codex-connection.json through the durable writer. A file that breaks the
// archive's rules is never overwritten, and nothing that breaks them is ever written.
class CodexConnectionRepository final
{
public:
    static constexpr qint64 maximumFileSize = 67108864;

    explicit CodexConnectionRepository(QString fileURL) : m_fileURL(std::move(fileURL)) {}

    const QString& fileURL() const { return m_fileURL; }

    // Nothing when there is no file. Throws CodexReadError (invalidArchive: too large, unsafe,
    // undecodable or breaking the rules) or the writer's ArchiveWriteError for a failed read.
    std::optional<CodexConnectionArchive> load() const;
    // Throws what load throws, invalidArchive for an archive breaking the rules (nothing
    // written), responseTooLarge past the size limit, or the writer's error.
    void save(const CodexConnectionArchive& archive) const;

private:
    struct Loaded
    {
        std::optional<QByteArray> bytes;
        std::optional<CodexConnectionArchive> archive;
    };
    Loaded loadWithBytes() const;

    QString m_fileURL;
};

} // namespace ferrolune
