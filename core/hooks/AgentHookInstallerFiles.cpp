/*
 * Gives the installer its file operations in terms of directory descriptors and single names, so a
 * later change to a parent path cannot redirect them. openDirectory validates an absolute path and
 * walks it down from the root; the descriptor it returns is what exists, snapshot, writeExclusive
 * and rename then work on. Failures detected here are thrown through fail, where the reason
 * separates an unacceptable path or file from a state that changed or was already taken, and from
 * plain I/O trouble.
 */
#include "core/hooks/AgentHookInstallerFiles.h"

#include "core/hooks/AgentConfigSnapshot.h"
#include "hooksupport/PosixIO.h"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#include <vector>

namespace ferrolune::hookinstall {

namespace {

using Case = AgentHookInstallErrorCase;

constexpr int directoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// An in-place rewrite shows in the change time even if size and modification time are put back.
// Access time is left out because snapshot's own reading can move it.
bool sameStatus(const struct stat& before, const struct stat& after)
{
    return before.st_dev == after.st_dev && before.st_ino == after.st_ino &&
           before.st_size == after.st_size && before.st_mtim.tv_sec == after.st_mtim.tv_sec &&
           before.st_mtim.tv_nsec == after.st_mtim.tv_nsec && before.st_ctim.tv_sec == after.st_ctim.tv_sec &&
           before.st_ctim.tv_nsec == after.st_ctim.tv_nsec;
}

} // namespace

TestSeam<void(const std::string& name)> exclusiveFileCreated;

void fail(AgentHookInstallErrorCase reason)
{
    throw AgentHookInstallError(reason);
}

const std::string& FileSnapshot::hash() const
{
    // The digest is kept from the first call, so `bytes` must not be edited after it or the two
    // disagree.
    if (!m_hash)
        m_hash = sha256Hex(bytes);
    return *m_hash;
}

AgentHookFileIdentity FileSnapshot::identity() const
{
    return {static_cast<std::int32_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

void validateAbsolute(const std::string& path)
{
    if (path.size() < 2 || path.front() != '/' || path.find('\0') != std::string::npos)
        fail(Case::unsafePath);
    std::size_t start = 1;
    // `<=` makes a trailing slash visible as an empty last piece: "/a/" has size 3, and its second
    // round starts at 3 and fails. "/a" stops after one round.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view piece(path.data() + start, end - start);
        if (piece.empty() || piece == "." || piece == "..")
            fail(Case::unsafePath);
        start = end + 1;
    }
}

FileDescriptor openChild(int directory, const std::string& name)
{
    FileDescriptor child(::openat(directory, name.c_str(), directoryFlags));
    if (!child.valid())
        fail(Case::unsafePath);
    return child;
}

FileDescriptor openDirectory(const std::string& path)
{
    validateAbsolute(path);
    FileDescriptor current(::open("/", directoryFlags));
    if (!current.valid())
        fail(Case::io);
    std::size_t start = 1;
    // O_NOFOLLOW covers only the last component of a path, so each name is opened alone, relative
    // to its parent. For "/a/bc" the rounds open "a", then "bc"; the parent is replaced only once
    // its child is open.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        current = openChild(current.get(), path.substr(start, end - start));
        start = end + 1;
    }
    return current;
}

void verifyBinding(int descriptor, const std::string& path)
{
    // Walking the path again finds what it names now; a directory swapped since has another device
    // or inode and counts as a conflict.
    const FileDescriptor named = openDirectory(path);
    struct stat held
    {
    }, now{};
    if (::fstat(descriptor, &held) != 0 || ::fstat(named.get(), &now) != 0 || held.st_dev != now.st_dev ||
        held.st_ino != now.st_ino)
        fail(Case::conflict);
}

void exactDirectoryPermissions(int descriptor)
{
    struct stat status
    {};
    // The mask includes the setuid, setgid and sticky bits, so 02700 is refused just like 0755.
    if (::fstat(descriptor, &status) != 0 || status.st_uid != ::getuid() || (status.st_mode & 07777) != 0700)
        fail(Case::unsafePath);
}

bool exists(int directory, const std::string& name)
{
    struct stat status
    {};
    // The entry itself is examined, so a dangling symbolic link counts as existing. Only ENOENT
    // means absent; other errors throw rather than pass for a free name.
    if (::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        return true;
    if (errno != ENOENT)
        fail(Case::io);
    return false;
}

FileSnapshot snapshot(int directory, const std::string& name, std::size_t maxBytes,
                      std::optional<mode_t> privateMode)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; the regular file test
    // below then refuses it.
    FileDescriptor file(::openat(directory, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    FileSnapshot result;
    struct stat& before = result.info;
    if (!file.valid() || ::fstat(file.get(), &before) != 0 || !S_ISREG(before.st_mode) ||
        before.st_nlink != 1 || before.st_size < 0 || static_cast<std::size_t>(before.st_size) > maxBytes)
        fail(Case::unsafePath);
    const bool owner = privateMode ? before.st_uid == ::getuid() && (before.st_mode & 07777) == *privateMode
                                   : (before.st_uid == ::getuid() || before.st_uid == 0) &&
                                         (before.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    if (!owner)
        fail(Case::unsafePath);
    result.bytes.reserve(static_cast<std::size_t>(before.st_size));
    std::vector<char> buffer(65'536);
    while (true) {
        const ssize_t count = PosixIO::readSome(file.get(), buffer.data(), buffer.size());
        if (count < 0)
            fail(Case::io);
        if (count == 0)
            break;
        result.bytes.append(buffer.data(), static_cast<std::size_t>(count));
        // The size was checked before reading, but the file may have grown since, so the limit is
        // applied again to what actually arrived.
        if (result.bytes.size() > maxBytes)
            fail(Case::oversized);
    }
    struct stat after
    {
    }, named{};
    // The descriptor shows whether the content changed during the read, the name whether another
    // file took its place meanwhile. Either way the bytes no longer describe what is on disk.
    if (::fstat(file.get(), &after) != 0 ||
        ::fstatat(directory, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !sameStatus(before, after) ||
        named.st_dev != before.st_dev || named.st_ino != before.st_ino)
        fail(Case::conflict);
    return result;
}

void writeExclusive(std::string_view data, int directory, const std::string& name, mode_t mode)
{
    FileDescriptor file(
        ::openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!file.valid())
        fail(Case::conflict);
    if (const auto seam = exclusiveFileCreated.get())
        seam(name);
    // The umask can strip bits from the mode given to openat, so fchmod sets it exactly. If any
    // step fails the partial file is removed, leaving the name free for another O_EXCL attempt.
    if (!PosixIO::writeFully(file.get(), data) || ::fchmod(file.get(), mode) != 0 ||
        ::fsync(file.get()) != 0) {
        file.reset();
        ::unlinkat(directory, name.c_str(), 0);
        fail(Case::io);
    }
}

void rename(int from, const std::string& name, int to, const std::string& target, bool exchange)
{
    if (::renameat2(from, name.c_str(), to, target.c_str(), exchange ? RENAME_EXCHANGE : RENAME_NOREPLACE) ==
        0)
        return;
    // A file system without these renames cannot be made safe by another preview.
    fail(errno == EINVAL || errno == ENOSYS ? Case::io : Case::conflict);
}

} // namespace ferrolune::hookinstall
