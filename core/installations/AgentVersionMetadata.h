#pragma once

#include "core/installations/AgentVersionObservation.h"
#include "core/model/AgentProvider.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace ferrolune {

// Finds which version of an agent is installed from what lies on disk, never starting a program
// and never writing. Every file is opened component by component without following links,
// must belong to the user or root and be writable by nobody else, and is read under a cap;
// refusals are thrown as MetadataFailure. Paths are absolute.
class AgentVersionMetadata final
{
public:
    AgentVersionMetadata() = delete;

    static constexpr qint64 maximumFileBytes = 262144;

    struct ApplicationMetadata
    {
        QString identifier;
        std::optional<QString> version;

        friend bool operator==(const ApplicationMetadata&, const ApplicationMetadata&) = default;
    };

    // The directories searched for agents' commands: the fixed ones of `home` and the system,
    // then at most 64 nvm version directories in plain string order.
    static QStringList defaultCommandDirectories(const QString& home);
    // The desktop id and, for an Electron build beside its Exec program, the version of the
    // desktop entry at `entryPath`; nothing when the entry is absent, linked or unreadable.
    static std::optional<ApplicationMetadata> applicationMetadata(const QString& entryPath);
    // The merged evidence of every command of `provider` in `commandDirectories` and in the
    // command directories of its version sources; never throws.
    static AgentVersionObservation inspect(const AgentProvider& provider, const QString& home,
                                           const QStringList& commandDirectories);

    // The path the file system reaches without passing a system-made link in "/".
    static QString physicalAlias(const QString& path);
    // An open directory descriptor, reached without following any link; the caller closes it.
    static int openDirectory(const QString& path);
    // An open regular file of the user or root, writable by nobody else, with one link (or
    // more when it is an executable and `permitsHardLinkedExecutable`); the caller closes it.
    static int openRegular(const QString& path, bool permitsHardLinkedExecutable);
    // At most maximumFileBytes of a file that stayed the same file while it was read.
    static QByteArray readMetadata(const QString& path);
    // The real executable a command names, links resolved.
    static QString resolveCommand(const QString& path);
    // The value when it is a dotted version of two to four numbers with optional
    // pre-release and build parts, at most 64 bytes.
    static std::optional<QString> safeVersion(const std::optional<QString>& value);
    // Whether `path` is a relative path that stays inside its base.
    static bool safeRelative(const QString& path);
};

} // namespace ferrolune
