#pragma once

#include "core/codex/cache/CodexConnectionArchive.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

namespace ferrolune {

// Reads and replaces codex-connection.json through the durable writer. A file that breaks the
// archive's rules is never overwritten, and nothing that breaks them is ever written.
class CodexConnectionRepository final
{
public:
    static constexpr qint64 maximumFileSize = 67108864;

    // Copies share what was last read or written, so a copy's load sets what a save expects.
    explicit CodexConnectionRepository(QString fileURL);

    const QString& fileURL() const { return m_fileURL; }

    // Nothing when there is no file. Throws CodexReadError (invalidArchive: too large, unsafe,
    // undecodable or breaking the rules) or the writer's ArchiveWriteError for a failed read.
    std::optional<CodexConnectionArchive> load() const;
    // Writes only over the bytes last loaded or saved (or, before either, over a valid file or
    // none): a file changed or deleted since is left as it is, with the writer's `changed`.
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

    struct State;

    QString m_fileURL;
    std::shared_ptr<State> m_state;
};

} // namespace ferrolune
