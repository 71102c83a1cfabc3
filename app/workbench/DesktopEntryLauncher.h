#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace ferrolune {

// Reads an application's XDG desktop entry and starts its Exec line without a shell: %u and %U
// become the link, other field codes are dropped.
class DesktopEntryLauncher final
{
public:
    DesktopEntryLauncher() = delete;

    // The value of `key` in the [Desktop Entry] group; nothing when the file or key is missing.
    static std::optional<QString> value(const QString& entryPath, const QString& key);
    // The entry's MimeType list names `mimeType` exactly.
    static bool handlesMimeType(const QString& entryPath, const QString& mimeType);
    // The Exec line split into arguments: %u and %U become `link` (dropped without one), %% a
    // percent sign, every other field code goes.
    static QStringList command(const QString& exec, const std::optional<QUrl>& link);
    // Starts the entry's program detached; false when it has none or it could not start.
    static bool launch(const QString& entryPath, const std::optional<QUrl>& link = std::nullopt);
};

} // namespace ferrolune
