#include "core/storage/ArchiveTemporarySweep.h"

#include "core/hooks/AgentHookInstaller.h"
#include "core/storage/AppDataLease.h"
#include "core/storage/DurableArchiveWriter.h"
#include "core/storage/PrivateArchivePath.h"
#include "hooksupport/DirectoryStream.h"
#include "hooksupport/Uuid.h"

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrolune {

namespace {

class Walk final
{
public:
    void directory(DirectoryStream stream, int depth)
    {
        if (!stream.valid()) {
            m_result.complete = false;
            return;
        }
        while (const auto entry = stream.next()) {
            if (++m_visited > ArchiveTemporarySweep::maximumEntries) {
                m_result.complete = false;
                return;
            }
            visit(stream.descriptor(), std::string(*entry), depth);
        }
        if (stream.failed())
            m_result.complete = false;
    }

    const ArchiveTemporarySweep::Result& result() const { return m_result; }

private:
    void visit(int parent, const std::string& name, int depth)
    {
        struct stat status = {};
        if (::fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return;
        if (S_ISDIR(status.st_mode)) {
            if (depth < ArchiveTemporarySweep::maximumDepth)
                directory(DirectoryStream::openAt(parent, name.c_str()), depth + 1);
            else
                m_result.complete = false;
            return;
        }
        // Another entry may have taken the name since fstatat; unlinkat never follows it, and a
        // directory put there refuses the call.
        if (S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
            ArchiveTemporarySweep::isTemporaryName(name) && ::unlinkat(parent, name.c_str(), 0) == 0)
            ++m_result.removed;
    }

    ArchiveTemporarySweep::Result m_result;
    std::size_t m_visited = 0;
};

} // namespace

ArchiveTemporarySweep::Result ArchiveTemporarySweep::run(const AppDataLease& lease)
{
    auto root = PrivateArchivePath::existingParent(lease.directory() + u'/' +
                                                   QLatin1StringView(AppDataLease::lockFileName));
    Walk walk;
    if (root)
        walk.directory(DirectoryStream(std::move(root->directory)), 0);
    return walk.result();
}

bool ArchiveTemporarySweep::isTemporaryName(std::string_view name)
{
    // The durable writer's, and the relay installer's in the hook data root below.
    for (const std::string_view prefix :
         {std::string_view(DurableArchiveWriter::temporaryPrefix), AgentHookInstaller::temporaryPrefix,
          AgentHookInstaller::ownerTemporaryPrefix}) {
        if (!name.starts_with(prefix))
            continue;
        const std::string_view rest = name.substr(prefix.size());
        const auto uuid = Uuid::parse(rest);
        return uuid && uuid->text() == rest;
    }
    return false;
}

} // namespace ferrolune
