/*
 * Checks, opens and uses the local stream socket to the desktop app, with every failure turned
 * into an exception. A caller tests the path with isSafe, gets a descriptor from create, hands it
 * to connect and only then sends or waits. The descriptor stays the caller's throughout; no
 * function here closes one it was given. Waiting for a connection is cut into short polls so that
 * a stop request is noticed between them.
 */
#include "core/codex/ipc/CodexIPCSocket.h"

#include "core/codex/ipc/CodexConnectionInterruption.h"
#include "core/codex/ipc/CodexIPCError.h"
#include "hooksupport/PosixIO.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrolune {

namespace {

// Uses lstat so that a link is judged as itself and refused, not followed. The mask 022 covers
// writing by group and others: mode 0755 passes, while 0775 leaves 020 and fails. A path that
// cannot be examined fails too.
bool ownedAndClosed(const std::string& path, mode_t kind)
{
    struct stat status
    {};
    if (::lstat(path.c_str(), &status) != 0 || S_ISLNK(status.st_mode))
        return false;
    return status.st_uid == ::getuid() && (status.st_mode & 022) == 0 && (status.st_mode & S_IFMT) == kind;
}

// "/run/a/s" gives "/run/a", "/s" gives "/", and a bare "s" gives the current directory.
std::string parentOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

[[noreturn]] void unavailable()
{
    throw CodexConnectionInterruption(CodexConnectionInterruptionCase::unavailable);
}

void setNonBlocking(int descriptor)
{
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) != 0)
        unavailable();
}

// The rest of a connect in progress: writable within the deadline, with no pending error.
void awaitConnected(int descriptor, const std::function<bool()>& stopped,
                    const std::function<double()>& uptime)
{
    // The deadline runs on the caller's uptime, and each poll lasts at most 100 ms, so stopping or
    // running out of the 2 seconds is noticed at the next slice.
    const double start = uptime();
    while (true) {
        if (stopped() || uptime() - start >= CodexIPCSocket::connectTimeoutSeconds)
            unavailable();
        pollfd entry{descriptor, POLLOUT, 0};
        const int ready = PosixIO::poll(&entry, 1, CodexIPCSocket::waitMilliseconds);
        if (ready < 0)
            unavailable();
        if (ready == 0)
            continue;
        // A socket also turns writable when its connect has failed, so SO_ERROR has to be read to
        // tell success from failure.
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0 || stopped())
            unavailable();
        return;
    }
}

} // namespace

bool CodexIPCSocket::isSafe(const std::string& path)
{
    // The directory's own kind is checked too: a socket path inside a file is no hub.
    return ownedAndClosed(path, S_IFSOCK) && ownedAndClosed(parentOf(path), S_IFDIR);
}

FileDescriptor CodexIPCSocket::create()
{
    FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.valid())
        unavailable();
    return socket;
}

void CodexIPCSocket::connect(int socket, const std::string& path, const std::function<bool()>& stopped,
                             const std::function<double()>& uptime)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The zeroed address keeps a NUL after the copied path only because of this limit; a longer
    // path would also overrun sun_path.
    if (path.size() > maximumPathBytes)
        throw CodexIPCError(CodexIPCErrorCase::limit);
    std::memcpy(address.sun_path, path.data(), path.size());
    setNonBlocking(socket);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API takes the generic address
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS)
            unavailable();
        awaitConnected(socket, stopped, uptime);
    }
    // Asks the kernel who is at the other end of this very connection, which the earlier check of
    // the path cannot tell.
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid())
        throw CodexIPCError(CodexIPCErrorCase::unsupported);
    setNonBlocking(socket);
}

void CodexIPCSocket::send(int descriptor, std::string_view bytes)
{
    // Each call resumes at the offset already sent. After a failure part of a frame may be on the
    // stream, so nothing more can be framed correctly on it.
    const ssize_t sent = PosixIO::transferFully(bytes.size(), [&](std::size_t done) {
        return ::send(descriptor, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    });
    if (sent < 0 || static_cast<std::size_t>(sent) < bytes.size())
        throw CodexIPCError(CodexIPCErrorCase::malformed);
}

// A hang-up or socket error also makes poll return a positive count, so true means a read will not
// wait, not that bytes are there.
bool CodexIPCSocket::waitReadable(int descriptor, int milliseconds)
{
    pollfd entry{descriptor, POLLIN, 0};
    const int ready = PosixIO::poll(&entry, 1, milliseconds);
    if (ready < 0)
        throw CodexIPCError(CodexIPCErrorCase::malformed);
    return ready > 0;
}

} // namespace ferrolune
