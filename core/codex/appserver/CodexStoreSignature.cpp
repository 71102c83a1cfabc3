/*
 * Lists a directory and records the metadata of each matching state database, keyed by file name.
 * Two results compare unequal once a file appears, vanishes or changes its metadata.
 */
#include "core/codex/appserver/CodexStoreSignature.h"

#include "hooksupport/DirectoryStream.h"

#include <fcntl.h>
#include <string>
#include <sys/stat.h>

namespace ferrolune {

namespace {

bool isStateDatabase(const QString& name)
{
    // SQLite in write-ahead mode writes to the "-wal" file first, so the main file alone could
    // look unchanged. "state_5.sqlite-wal" matches, "state_5.sqlite-shm" does not.
    return name.startsWith(QLatin1String("state_")) &&
           (name.endsWith(QLatin1String(".sqlite")) || name.endsWith(QLatin1String(".sqlite-wal")));
}

} // namespace

std::optional<CodexStoreSignature> CodexStoreSignature::current(const QString& home)
{
    DirectoryStream stream = DirectoryStream::open(home.toStdString().c_str());
    if (!stream.valid())
        return std::nullopt;
    CodexStoreSignature signature;
    while (const auto raw = stream.next()) {
        const QString name = QString::fromUtf8(raw->data(), static_cast<qsizetype>(raw->size()));
        if (!isStateDatabase(name))
            continue;
        // Relative to the open directory and never through a link: a link is skipped even when
        // it leads to a database.
        struct stat status
        {};
        if (::fstatat(stream.descriptor(), std::string(*raw).c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(status.st_mode))
            continue;
        signature.entries[name] = {static_cast<std::int64_t>(status.st_ino),
                                   static_cast<std::int64_t>(status.st_size),
                                   static_cast<std::int64_t>(status.st_mtim.tv_sec),
                                   static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
    }
    // A listing that broke off midway is given up, since its missing entries would look like a
    // change.
    if (stream.failed() || signature.entries.empty())
        return std::nullopt;
    return signature;
}

} // namespace ferrolune
