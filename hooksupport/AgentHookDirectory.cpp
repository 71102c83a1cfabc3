/*
 * Opens private directories without following links, then reads, replaces, lists and unlinks their
 * entries relative to the open descriptor. The constructor walks down from "/" and child() goes
 * one level further; both check the directory before a handle exists, while adopt() goes by
 * identity alone. A name must pass as a single path component before it is read, written or
 * removed. A process that dies inside atomicWrite() can leave a temporary behind; names() lists it
 * outside the limit, and removeStaleTemporaries() clears it from such a listing once it is old
 * enough.
 */
#include "hooksupport/AgentHookDirectory.h"

#include "hooksupport/AgentHookFailure.h"
#include "hooksupport/DirectoryStream.h"
#include "hooksupport/PosixIO.h"
#include "hooksupport/Uuid.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrolune {

namespace {

using Case = AgentHookFailure::Case;

constexpr mode_t privateDirectoryMode = 0700;
constexpr mode_t privateFileMode = 0600;

// The components of an absolute path, without empty ones; `unsafePath` when it may not be a root.
std::vector<std::string> rootComponents(std::string_view root)
{
    std::vector<std::string> components;
    if (root.empty() || root.front() != '/' || root.find('\0') != std::string_view::npos)
        throw AgentHookFailure(Case::unsafePath);
    // "/a//b" gives the parts "", "a", "" and "b", of which "a" and "b" are kept. The last round
    // moves `start` past the size, which ends the loop even without a trailing slash.
    std::size_t start = 0;
    while (start <= root.size()) {
        const std::size_t end = std::min(root.find('/', start), root.size());
        const std::string_view part = root.substr(start, end - start);
        if (part == "..")
            throw AgentHookFailure(Case::unsafePath);
        if (!part.empty())
            components.emplace_back(part);
        start = end + 1;
    }
    if (components.empty())
        throw AgentHookFailure(Case::unsafePath);
    return components;
}

FileDescriptor openDirectory(int parent, const std::string& name)
{
    // A symbolic link in place of the directory makes the open fail instead of being followed.
    return FileDescriptor(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

} // namespace

AgentHookDirectory::AgentHookDirectory(std::string_view root, bool create)
{
    const std::vector<std::string> components = rootComponents(root);
    FileDescriptor current(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!current.valid())
        throw AgentHookFailure(Case::io);
    verifyAncestor(current.get());
    for (std::size_t index = 0; index < components.size(); ++index) {
        const bool last = index + 1 == components.size();
        // The result is not needed: an existing directory is fine, and any other failure shows
        // when the open below fails.
        if (create && last)
            ::mkdirat(current.get(), components[index].c_str(), privateDirectoryMode);
        current = openDirectory(current.get(), components[index]);
        if (!current.valid())
            throw AgentHookFailure(Case::unsafePath);
        // Ancestors may belong to root and be readable by others, as "/" is; the last component
        // must pass the stricter private check after the loop.
        if (!last)
            verifyAncestor(current.get());
    }
    verifyPrivate(current.get(), true);
    m_descriptor = std::move(current);
}

AgentHookDirectory AgentHookDirectory::child(std::string_view name, bool create) const
{
    requireComponent(name);
    const std::string path(name);
    FileDescriptor opened = openDirectory(descriptor(), path);
    // Made only when missing: it nearly always exists already.
    if (!opened.valid() && errno == ENOENT && create) {
        ::mkdirat(descriptor(), path.c_str(), privateDirectoryMode);
        // Opened and checked like one that was already there, since another process may have made
        // the entry first.
        opened = openDirectory(descriptor(), path);
    }
    if (!opened.valid())
        throw AgentHookFailure(Case::unsafePath);
    verifyPrivate(opened.get(), true);
    return AgentHookDirectory(std::move(opened));
}

std::optional<AgentHookDirectory> AgentHookDirectory::adopt(int descriptor, int base, const std::string& path)
{
    struct stat handed
    {};
    struct stat named
    {};
    // Device and inode together identify a directory. A link at the end of `path` is compared as
    // itself, so it never matches. Ownership passes only at the return below, after every test has
    // passed.
    if (descriptor < 0 || ::fstat(descriptor, &handed) != 0 || !S_ISDIR(handed.st_mode) ||
        ::fstatat(base, path.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || handed.st_dev != named.st_dev ||
        handed.st_ino != named.st_ino)
        return std::nullopt;
    return AgentHookDirectory(FileDescriptor(descriptor));
}

std::string AgentHookDirectory::read(std::string_view name, std::size_t maxBytes, struct stat* checked) const
{
    requireComponent(name);
    // Non-blocking, so that a FIFO under this name cannot stall the open; the check below then
    // refuses it as not a regular file.
    const FileDescriptor file(
        ::openat(descriptor(), std::string(name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid())
        throw AgentHookFailure(Case::unsafePath);
    const struct stat status = verifyPrivate(file.get(), false);
    if (static_cast<std::size_t>(status.st_size) > maxBytes)
        throw AgentHookFailure(Case::invalidState);

    // Room for the size checked and one byte more, which shows a file that grew since; the
    // room grows with it up to the byte past the limit.
    std::string content(static_cast<std::size_t>(status.st_size) + 1, '\0');
    std::size_t length = 0;
    // With 10 bytes checked the room is 11, and a count of 10 ends the loop. Had the file grown to
    // 30, the room would go 11, 22, 44, as far as `maxBytes` allows. Each resize adds at least one
    // byte, because a full buffer longer than `maxBytes` has already thrown.
    for (;;) {
        const ssize_t count =
            PosixIO::readFully(file.get(), content.data() + length, content.size() - length);
        if (count < 0)
            throw AgentHookFailure(Case::io);
        length += static_cast<std::size_t>(count);
        if (length > maxBytes)
            throw AgentHookFailure(Case::invalidState);
        if (length < content.size())
            break;
        content.resize(std::min(2 * content.size(), maxBytes + 1));
    }
    content.resize(length);
    // Set only on success. The status dates from before the read, so its size can be smaller than
    // the content returned.
    if (checked != nullptr)
        *checked = status;
    return content;
}

void AgentHookDirectory::atomicWrite(std::string_view bytes, std::string_view name) const
{
    requireComponent(name);
    const std::string target(name);
    const std::string temporary = std::string(temporaryPrefix) + Uuid::random().text();
    // O_EXCL guarantees a new file: an existing entry of that name fails the open, and is not
    // unlinked because the cleanup does not exist yet.
    FileDescriptor file(::openat(descriptor(), temporary.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, privateFileMode));
    if (!file.valid())
        throw AgentHookFailure(Case::io);
    // Undone on every path but a successful rename, which leaves no temporary behind.
    struct Cleanup
    {
        int directory;
        // A reference, so `temporary` must be declared before the cleanup and outlive it.
        const std::string& name;
        bool renamed = false;
        ~Cleanup()
        {
            if (!renamed)
                ::unlinkat(directory, name.c_str(), 0);
        }
    } cleanup{descriptor(), temporary};

    // The order matters: the content and the exact mode, whatever the umask took away, are in
    // place before the rename makes the file visible as `target`.
    if (!PosixIO::writeFully(file.get(), bytes) || ::fchmod(file.get(), privateFileMode) != 0 ||
        ::renameat(descriptor(), temporary.c_str(), descriptor(), target.c_str()) != 0)
        throw AgentHookFailure(Case::io);
    cleanup.renamed = true;
}

void AgentHookDirectory::remove(std::string_view name) const noexcept
{
    // A name that is not a single component is ignored, not thrown on, as this may not throw.
    // Without AT_REMOVEDIR a directory stays.
    if (component(name))
        ::unlinkat(descriptor(), std::string(name).c_str(), 0);
}

std::vector<std::string> AgentHookDirectory::names(std::size_t limit) const
{
    // A stream of its own: the directory's descriptor keeps its position for other callers.
    DirectoryStream stream = DirectoryStream::openAt(descriptor(), ".");
    if (!stream.valid())
        throw AgentHookFailure(Case::io);

    std::vector<std::string> result;
    std::size_t counted = 0;
    while (const auto name = stream.next()) {
        // The prefix test comes first, so temporaries do not count: with a limit of 2, two other
        // names and five temporaries pass, and a third other name throws.
        if (!name->starts_with(temporaryPrefix) && ++counted > limit)
            throw AgentHookFailure(Case::full);
        result.emplace_back(*name);
    }
    return result;
}

void AgentHookDirectory::removeStaleTemporaries(const std::vector<std::string>& names, double olderThan,
                                                Instant now) const noexcept
{
    // File times are wall-clock Unix time, so `now` is converted to the same scale.
    const double unixNow = unixFromInstant(now);
    for (const std::string& name : names) {
        if (!name.starts_with(temporaryPrefix) || !component(name))
            continue;
        struct stat status
        {};
        if (::fstatat(descriptor(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // Links were not followed above, so they fail the regular-file test and stay.
        if (!S_ISREG(status.st_mode) || status.st_uid != ::getuid())
            continue;
        // The fraction of the file time is dropped, so an age can come out up to a second too
        // high: written at 100.9 and seen at 160.5, it counts as 60.5. A time in the future gives
        // a negative age, and with a limit of zero or more the file is kept.
        if (unixNow - static_cast<double>(status.st_mtim.tv_sec) > olderThan)
            ::unlinkat(descriptor(), name.c_str(), 0);
    }
}

} // namespace ferrolune
