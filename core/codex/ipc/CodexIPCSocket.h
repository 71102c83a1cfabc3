#pragma once

#include "hooksupport/FileDescriptor.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <sys/un.h>

namespace ferrolune {

// The local stream socket of the Codex desktop app: its safety check, the connect with its
// deadline and the peer check, and the plain sends and waits of one connection.
class CodexIPCSocket final
{
public:
    CodexIPCSocket() = delete;

    // The longest path the address takes, its NUL aside (107 on Linux).
    static constexpr std::size_t maximumPathBytes = sizeof(sockaddr_un::sun_path) - 1;
    static constexpr double connectTimeoutSeconds = 2;
    static constexpr int waitMilliseconds = 100;

    // The socket and its directory are ours, written by nobody else and no links, and the
    // socket is a socket.
    static bool isSafe(const std::string& path);

    // A new stream socket, closed on exec; throws CodexConnectionInterruption(unavailable).
    static FileDescriptor create();
    // Connects `socket` to `path` and leaves it non-blocking, waiting at most 2 s of `uptime`
    // and giving up once `stopped` says so; the peer must run as our user. Throws CodexIPCError
    // (limit for a long path, unsupported for another peer) or
    // CodexConnectionInterruption(unavailable).
    static void connect(int socket, const std::string& path, const std::function<bool()>& stopped,
                        const std::function<double()>& uptime);

    // Sends all of `bytes` without blocking and without SIGPIPE; a full buffer or a closed
    // peer throws CodexIPCError(malformed), leaving what was sent sent.
    static void send(int descriptor, std::string_view bytes);
    // Whether input is waiting within `milliseconds`; a failed wait throws CodexIPCError(malformed).
    static bool waitReadable(int descriptor, int milliseconds);
};

} // namespace ferrolune
