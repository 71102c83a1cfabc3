#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace ferrolune {

// The file operations behind LuneLocalToolRepository, apart from its template.
class LuneLocalToolFile final
{
public:
    // Largest file read, and largest encoded value written.
    static constexpr qint64 maximumSize = 2000000;

    // The file's bytes, read with the durable writer's checks; nothing when it
    // does not exist. Throws LuneLocalToolError: invalid (unsafe, unreadable or
    // too large), changed (replaced while being read).
    static std::optional<QByteArray> read(const QString& path);

    // Throws LuneLocalToolError changed unless the file holds exactly `expected`
    // (nothing: no file), and the errors of read().
    static void requireUnchanged(const QString& path, const std::optional<QByteArray>& expected);

    // Replaces the file through the durable writer, provided it still holds
    // `expected`. Throws LuneLocalToolError: changed, or unavailable for every
    // other failure.
    static void write(const QByteArray& bytes, const QString& path,
                      const std::optional<QByteArray>& expected);
};

} // namespace ferrolune
