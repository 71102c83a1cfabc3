#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace ferrolune {

// The archive's bounded read, held to the archive's own load rules, which ask less of the file
// than the durable writer that replaces it (neither its owner nor its links count).
class LocalAgentArchiveFile
{
public:
    LocalAgentArchiveFile() = delete;

    // The whole regular file, never through a link in its place, when it holds at most
    // `limit` bytes; nothing otherwise.
    static std::optional<QByteArray> read(const QString& path, qint64 limit);
};

} // namespace ferrolune
