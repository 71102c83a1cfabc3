#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace ferrolune {

// The archive's own file operations: a bounded no-follow read and a durable replacement.
class LocalAgentArchiveFile
{
public:
    LocalAgentArchiveFile() = delete;

    // The whole regular file when it holds at most `limit` bytes; nothing otherwise.
    static std::optional<QByteArray> read(const QString& path, qint64 limit);
    // Creates missing parent directories 0700, then writes a 0600 temporary beside the
    // file, syncs it, renames it over the file and syncs the directory. Throws
    // std::system_error; the old file stays whole on every failure.
    static void replace(const QString& path, const QByteArray& bytes);
    // Creates `directory` and its missing parents with mode 0700.
    static void makeDirectories(const QString& directory);
};

} // namespace ferrolune
