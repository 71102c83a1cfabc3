#pragma once

#include "core/model/AgentProvider.h"
#include "core/sessions/common/FileIdentity.h"
#include "core/sessions/common/LocalDirectoryError.h"
#include "hooksupport/Instant.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace ferrolune {

// The file-safety rules every session reader reads another program's files through: no link
// is followed, every listing and read is bounded. Failures are LocalDirectoryError cases.
class LocalDirectoryFiles
{
public:
    LocalDirectoryFiles() = delete;

    // Throws the case as a LocalDirectoryError.
    [[noreturn]] static void fail(LocalDirectoryError::Case reason);

    // Refuses a path through a symbolic link, or an entry of the wrong kind.
    static void validate(const QString& path, bool directory);
    // At most `limit` visible entries, sorted by name; sets `limited` (never clears it) when there were more.
    static QStringList children(const QString& directory, int limit, bool& limited);
    // At most `limit` bytes; a larger file is refused, or sampled as whole lines from both ends.
    static QByteArray readFile(const QString& path, qint64 limit, bool sampleEnds);
    // "local-directory:<provider>:" and 32 hexadecimal digits of the file's standardized path.
    static QString identifier(const AgentProvider& provider, const QString& file);
    static std::optional<QString> label(const std::optional<QString>& text);
    static bool isDirectory(const QString& path);
    // The file's modification time, when plausible against `now`.
    static Instant updatedAt(const QString& file, Instant now);
    // The same rule for the modification time of an open file.
    static Instant updatedAt(const FileIdentity& file, Instant now);
};

} // namespace ferrolune
