#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace ferrolune {

// Whole small files of the Codex installation (manifest, Info.plist), read within a byte limit.
class BoundedFile final
{
public:
    BoundedFile() = delete;

    // The content of the regular file at `path` (links followed), or nothing when it cannot be
    // opened or read, is not a regular file or holds more than `limit` bytes.
    static std::optional<QByteArray> read(const QString& path, qint64 limit);
};

} // namespace ferrolune
