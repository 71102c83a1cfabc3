// Opening files of the hook data root and taking the advisory locks that guard them.
#include "hooksupport/AgentHookDirectory.h"
#include "hooksupport/AgentHookFailure.h"
#include "hooksupport/PosixIO.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace ferrolune {

namespace {

using Case = AgentHookFailure::Case;

} // namespace

FileDescriptor AgentHookDirectory::openFile(std::string_view name, int flags) const
{
    requireComponent(name);
    const std::string path(name);
    const int effective = flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    FileDescriptor file;
    if ((flags & O_CREAT) != 0) {
        // Made only when missing, and then exclusively: it nearly always exists already.
        file.reset(::openat(descriptor(), path.c_str(), effective & ~O_CREAT));
        if (!file.valid() && errno == ENOENT)
            file.reset(::openat(descriptor(), path.c_str(), effective | O_EXCL, 0600));
        if (!file.valid() && errno == EEXIST)
            file.reset(::openat(descriptor(), path.c_str(), effective & ~O_CREAT));
    } else {
        file.reset(::openat(descriptor(), path.c_str(), effective));
    }
    if (!file.valid())
        throw AgentHookFailure(Case::unsafePath);
    verifyPrivate(file.get(), false);
    return file;
}

AgentHookFileLock AgentHookDirectory::lock(std::string_view name, bool nonblocking) const
{
    FileDescriptor file = openFile(name, O_CREAT | O_RDWR);
    int result = 0;
    do {
        result = ::flock(file.get(), LOCK_EX | (nonblocking ? LOCK_NB : 0));
    } while (result != 0 && errno == EINTR && !nonblocking);
    if (result != 0)
        throw AgentHookFailure(Case::busy);
    return AgentHookFileLock(std::move(file));
}

AgentHookFileLock AgentHookDirectory::lock(std::string_view name, double waitUpTo, double retryInterval) const
{
    FileDescriptor file = openFile(name, O_CREAT | O_RDWR);
    const double wait = std::isnan(waitUpTo) || waitUpTo < 0 ? 0 : waitUpTo;
    // The monotonic clock: a wall clock set back while we wait must not stretch the wait.
    const double deadline = monotonicSeconds() + wait;
    if (!PosixIO::lockUntil(file.get(), LOCK_EX, deadline, retryInterval))
        throw AgentHookFailure(Case::busy);
    return AgentHookFileLock(std::move(file));
}

} // namespace ferrolune
