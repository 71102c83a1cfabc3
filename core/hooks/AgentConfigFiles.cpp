#include "core/hooks/AgentConfigFiles.h"

#include "core/hooks/AgentConfigError.h"
#include "hooksupport/AgentHookDirectory.h"
#include "hooksupport/DirectoryStream.h"
#include "hooksupport/PosixIO.h"
#include "hooksupport/Uuid.h"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace ferrolune {

namespace {

using Case = AgentConfigErrorCase;

constexpr int directoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr int readFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
constexpr std::string_view temporaryPrefix = ".ferrolune-";
constexpr std::string_view temporarySuffix = ".tmp";

bool startsWithDirectory(const std::string& path, const std::string& directory)
{
    const std::string prefix = directory == "/" ? directory : directory + "/";
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

std::string parentOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

std::vector<std::string> components(const std::string& path)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start < path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start)
            pieces.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::string freshUuid()
{
    try {
        return Uuid::random().text();
    } catch (const std::exception&) {
        throw AgentConfigError(Case::unavailable);
    }
}

bool sameFile(const struct stat& left, const struct stat& right)
{
    return left.st_dev == right.st_dev && left.st_ino == right.st_ino;
}

bool unchanged(const struct stat& before, const struct stat& after)
{
    return sameFile(before, after) && before.st_size == after.st_size &&
           before.st_mtim.tv_sec == after.st_mtim.tv_sec && before.st_mtim.tv_nsec == after.st_mtim.tv_nsec &&
           before.st_ctim.tv_sec == after.st_ctim.tv_sec && before.st_ctim.tv_nsec == after.st_ctim.tv_nsec;
}

bool sameContent(const std::optional<AgentConfigSnapshot>& left,
                 const std::optional<AgentConfigSnapshot>& right)
{
    if (!left || !right)
        return !left && !right;
    return left->identity() == right->identity() && left->fingerprint() == right->fingerprint();
}

// The user's own extended attributes travel with the agent's file; other namespaces are the
// system's or need privileges, and access lists were refused before we got here.
bool copyUserAttributes(int from, int to)
{
    const ssize_t size = ::flistxattr(from, nullptr, 0);
    if (size < 0)
        return errno == ENOTSUP;
    std::vector<char> names(static_cast<std::size_t>(size));
    const ssize_t listed = ::flistxattr(from, names.data(), names.size());
    if (listed < 0)
        return false;
    for (std::size_t at = 0; at < static_cast<std::size_t>(listed);) {
        const std::string name(names.data() + at);
        at += name.size() + 1;
        if (name.rfind("user.", 0) != 0)
            continue;
        const ssize_t length = ::fgetxattr(from, name.c_str(), nullptr, 0);
        if (length < 0)
            return false;
        std::vector<char> value(static_cast<std::size_t>(length));
        const ssize_t read = ::fgetxattr(from, name.c_str(), value.data(), value.size());
        if (read < 0 || ::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(read), 0) != 0)
            return false;
    }
    return true;
}

// Kernels or file systems without exchange or no-replace renames give EINVAL: no preview cures
// that, so it is not reported as a change.
[[noreturn]] void renameFailed()
{
    throw AgentConfigError(errno == EINVAL || errno == ENOSYS ? Case::unavailable : Case::changed);
}

} // namespace

TestSeam<void(const std::string& path)> AgentConfigFiles::beforeReplacement;
TestSeam<void(const std::string& name)> AgentConfigFiles::fileOpened;

bool AgentConfigFiles::inHome(const std::string& path) const
{
    return path == m_home || startsWithDirectory(path, m_home);
}

FileDescriptor AgentConfigFiles::directory(const std::string& path, bool create, bool privateOnly) const
{
    if (!inHome(path))
        throw AgentConfigError(Case::unsafePath);
    FileDescriptor current(::open("/", directoryFlags));
    if (!current.valid())
        throw AgentConfigError(Case::unavailable);
    std::string built;
    for (const auto& piece : components(path)) {
        built += "/" + piece;
        int opened = ::openat(current.get(), piece.c_str(), directoryFlags);
        if (opened < 0 && errno == ENOENT && create && startsWithDirectory(built, m_home)) {
            if (::mkdirat(current.get(), piece.c_str(), 0700) != 0 && errno != EEXIST)
                throw AgentConfigError(ioFailureOr(errno, Case::unavailable));
            opened = ::openat(current.get(), piece.c_str(), directoryFlags);
        }
        if (opened < 0) {
            if (errno == ENOENT)
                throw MissingDirectory();
            throw AgentConfigError(Case::unsafePath);
        }
        FileDescriptor next(opened);
        struct stat status
        {};
        if (::fstat(next.get(), &status) != 0 || !S_ISDIR(status.st_mode))
            throw AgentConfigError(Case::unsafePath);
        if (inHome(built) && (status.st_uid != ::getuid() || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0 ||
                              !AgentHookDirectory::restrictedACL(next.get(), true)))
            throw AgentConfigError(Case::unsafePath);
        const bool mustBePrivate =
            built == m_dataRoot || (privateOnly && startsWithDirectory(built, m_dataRoot));
        if (mustBePrivate && (status.st_mode & 07777) != 0700)
            throw AgentConfigError(Case::unsafePath);
        current = std::move(next);
    }
    return current;
}

std::optional<AgentConfigSnapshot> AgentConfigFiles::snapshot(int parent, const std::string& name,
                                                              bool privateOnly) const
{
    FileDescriptor file(::openat(parent, name.c_str(), readFlags));
    if (!file.valid()) {
        if (errno == ENOENT)
            return std::nullopt;
        throw AgentConfigError(Case::unsafePath);
    }
    if (const auto seam = fileOpened.get())
        seam(name);
    AgentConfigSnapshot result;
    struct stat& before = result.info;
    if (::fstat(file.get(), &before) != 0)
        throw AgentConfigError(Case::unsafePath);
    // The agent saved a new version by rename after we opened this one.
    if (S_ISREG(before.st_mode) && before.st_nlink == 0)
        throw AgentConfigError(Case::changed);
    if (!S_ISREG(before.st_mode) || before.st_uid != ::getuid() || before.st_nlink != 1 ||
        (before.st_mode & (S_IWGRP | S_IWOTH)) != 0 || static_cast<std::size_t>(before.st_size) > sizeLimit ||
        !AgentHookDirectory::restrictedACL(file.get(), false) ||
        (privateOnly && (before.st_mode & 07777) != 0600))
        throw AgentConfigError(Case::unsafePath);
    char buffer[32768];
    while (result.bytes.size() <= sizeLimit) {
        const std::size_t want = std::min(sizeof buffer, sizeLimit + 1 - result.bytes.size());
        const ssize_t count = PosixIO::readSome(file.get(), buffer, want);
        if (count < 0)
            throw AgentConfigError(Case::unavailable);
        if (count == 0)
            break;
        result.bytes.append(buffer, static_cast<std::size_t>(count));
    }
    if (result.bytes.size() > sizeLimit)
        throw AgentConfigError(Case::changed);
    struct stat after
    {
    }, named{};
    if (::fstat(file.get(), &after) != 0 ||
        ::fstatat(parent, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !unchanged(before, after) ||
        !sameFile(before, named))
        throw AgentConfigError(Case::changed);
    return result;
}

std::optional<AgentConfigSnapshot> AgentConfigFiles::snapshot(const std::string& path, bool privateOnly) const
{
    FileDescriptor parent;
    try {
        parent = directory(parentOf(path), false, privateOnly);
    } catch (const MissingDirectory&) {
        return std::nullopt;
    }
    return snapshot(parent.get(), nameOf(path), privateOnly);
}

void AgentConfigFiles::replace(const std::string& path, std::string_view data,
                               const std::optional<AgentConfigSnapshot>& expected, bool privateOnly,
                               const Callback& beforeExchange, const Callback& beforeRecovery,
                               const std::optional<std::string>& recoveryDirectory) const
{
    if (const auto seam = beforeReplacement.get())
        seam(path);
    if (data.size() > sizeLimit)
        throw AgentConfigError(Case::invalidConfiguration);
    const FileDescriptor parent = directory(parentOf(path), true, privateOnly);
    const std::string name = nameOf(path);
    if (!sameContent(snapshot(parent.get(), name, privateOnly), expected))
        throw AgentConfigError(Case::changed);

    const std::string temporary = std::string(temporaryPrefix) + freshUuid() + std::string(temporarySuffix);
    FileDescriptor file(::openat(parent.get(), temporary.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.valid())
        throw AgentConfigError(ioFailureOr(errno, Case::unavailable));
    bool preserve = false;
    // Runs on every way out: the temporary holds the new content, or the displaced old version,
    // and goes unless it is a version that must survive.
    struct Cleanup
    {
        int parent;
        const std::string& temporary;
        bool& preserve;
        ~Cleanup()
        {
            if (!preserve)
                ::unlinkat(parent, temporary.c_str(), 0);
        }
    } cleanup{parent.get(), temporary, preserve};

    const mode_t mode = privateOnly || !expected ? 0600 : (expected->info.st_mode & 0777);
    if (expected && !privateOnly) {
        FileDescriptor current(::openat(parent.get(), name.c_str(), readFlags));
        struct stat status
        {};
        if (!current.valid() || ::fstat(current.get(), &status) != 0 || !sameFile(status, expected->info) ||
            !copyUserAttributes(current.get(), file.get()))
            throw AgentConfigError(Case::changed);
    }
    struct stat written
    {};
    if (::fchmod(file.get(), mode) != 0 || !PosixIO::writeFully(file.get(), data) ||
        ::fsync(file.get()) != 0 || ::fstat(file.get(), &written) != 0)
        throw AgentConfigError(ioFailureOr(errno, Case::unavailable));
    file.reset();

    if (beforeExchange)
        beforeExchange();
    if (!expected) {
        if (::renameat2(parent.get(), temporary.c_str(), parent.get(), name.c_str(), RENAME_NOREPLACE) != 0)
            renameFailed();
    } else {
        if (::renameat2(parent.get(), temporary.c_str(), parent.get(), name.c_str(), RENAME_EXCHANGE) != 0)
            renameFailed();
        std::optional<AgentConfigSnapshot> displaced;
        try {
            displaced = snapshot(parent.get(), temporary, privateOnly);
        } catch (const AgentConfigError&) {
        }
        if (!sameContent(displaced, expected)) {
            const std::string newFingerprint = sha256Hex(data);
            if (beforeRecovery)
                beforeRecovery();
            const auto isNew = [&](const std::optional<AgentConfigSnapshot>& found) {
                return found && sameFile(found->info, written) && found->fingerprint() == newFingerprint;
            };
            const auto quietly = [&](const std::string& which) -> std::optional<AgentConfigSnapshot> {
                try {
                    return snapshot(parent.get(), which, false);
                } catch (const AgentConfigError&) {
                    return std::nullopt;
                }
            };
            if (isNew(quietly(name))) {
                if (::renameat2(parent.get(), temporary.c_str(), parent.get(), name.c_str(),
                                RENAME_EXCHANGE) == 0 &&
                    isNew(quietly(temporary))) {
                    ::fsync(parent.get());
                    throw AgentConfigError(Case::changed);
                }
            }
            retainExchange(parent.get(), temporary, recoveryDirectory, preserve);
            throw AgentConfigError(Case::recoveryRequired);
        }
    }
    if (::fsync(parent.get()) != 0)
        throw AgentConfigError(Case::unavailable);
}

void AgentConfigFiles::retainExchange(int parent, const std::string& temporary,
                                      const std::optional<std::string>& recoveryDirectory,
                                      bool& preserve) const
{
    preserve = true;
    if (!recoveryDirectory)
        throw AgentConfigError(Case::recoveryRequired);
    const FileDescriptor recovery = directory(*recoveryDirectory, true, true);
    const std::string conflict = freshUuid() + ".conflict";
    if (FileDescriptor file(::openat(parent, temporary.c_str(), readFlags)); file.valid()) {
        struct stat status
        {};
        if (::fstat(file.get(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::getuid() &&
            status.st_nlink == 1) {
            if (::fchmod(file.get(), 0600) != 0)
                throw AgentConfigError(Case::recoveryRequired);
            ::fsync(file.get());
        }
    }
    if (::renameat2(parent, temporary.c_str(), recovery.get(), conflict.c_str(), RENAME_NOREPLACE) == 0) {
        preserve = false;
        ::fsync(recovery.get());
        ::fsync(parent);
        return;
    }
    if (errno != EXDEV)
        throw AgentConfigError(Case::recoveryRequired);
    const auto first = snapshot(parent, temporary, false);
    if (!first)
        throw AgentConfigError(Case::recoveryRequired);
    const std::string conflictPath = *recoveryDirectory + "/" + conflict;
    privateWrite(first->bytes, conflictPath);
    const auto second = snapshot(parent, temporary, false);
    const auto copy = snapshot(conflictPath, true);
    if (!sameContent(second, first) || !copy || copy->fingerprint() != first->fingerprint())
        throw AgentConfigError(Case::recoveryRequired);
    if (::unlinkat(parent, temporary.c_str(), 0) != 0)
        throw AgentConfigError(Case::recoveryRequired);
    preserve = false;
    ::fsync(parent);
}

bool AgentConfigFiles::isTemporaryName(std::string_view name)
{
    if (!name.starts_with(temporaryPrefix) || !name.ends_with(temporarySuffix))
        return false;
    const std::string_view middle =
        name.substr(temporaryPrefix.size(), name.size() - temporaryPrefix.size() - temporarySuffix.size());
    const auto uuid = Uuid::parse(middle);
    return uuid && uuid->text() == middle;
}

void AgentConfigFiles::removeTemporaries(int directory)
{
    DirectoryStream stream = DirectoryStream::openAt(directory, ".");
    std::size_t visited = 0;
    while (const auto entry = stream.next()) {
        if (++visited > entryLimit)
            return;
        if (!isTemporaryName(*entry))
            continue;
        const std::string name(*entry);
        struct stat status
        {};
        // unlinkat never follows a link that took the name since, and refuses a directory.
        if (::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode) && status.st_uid == ::getuid())
            ::unlinkat(directory, name.c_str(), 0);
    }
}

void AgentConfigFiles::privateWrite(std::string_view data, const std::string& path) const
{
    directory(parentOf(path), true, true);
    replace(path, data, snapshot(path, true), true);
}

} // namespace ferrolune
