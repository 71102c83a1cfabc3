#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace ferrolune {

// The reads and replacements of the small JSON files of idle projects and reminders.
class ContinuityFile final
{
public:
    ContinuityFile() = delete;

    enum class Failure
    {
        // A link, directory, FIFO or anything else but a regular file.
        notRegular,
        // Over the caller's limit, now or while it was read.
        tooLarge,
        // It could not be opened, examined, read or written.
        unavailable,
        // The file no longer held the expected bytes when the writer replaced it.
        changed
    };

    // Thrown by read and write.
    struct Error
    {
        Failure failure;
    };

    // The file's bytes through one descriptor that never follows a link or waits on a FIFO;
    // nothing when no file exists.
    static std::optional<QByteArray> read(const QString& path, qint64 maximumBytes);
    // Replaces the file through the durable writer, provided it still holds `expected` (nothing:
    // no file). Missing directories are made 0700, the file 0600.
    static void write(const QByteArray& bytes, const QString& path,
                      const std::optional<QByteArray>& expected);
};

} // namespace ferrolune
