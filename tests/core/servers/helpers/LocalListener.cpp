// Listens on 127.0.0.1 until it is signalled: on the port given, or on the first free one from
// a random start in 3000...9999 when given "auto". Prints "<port> <pid>" once listening.
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool listenOn(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    int port = 0;
    if (std::strcmp(argv[1], "auto") == 0) {
        std::srand(static_cast<unsigned>(std::time(nullptr) ^ ::getpid()));
        const int start = 3000 + std::rand() % 6000;
        for (int candidate = start; candidate <= 9999 && port == 0; ++candidate) {
            if (listenOn(candidate))
                port = candidate;
        }
    } else if (listenOn(std::atoi(argv[1]))) {
        port = std::atoi(argv[1]);
    }
    if (port == 0)
        return 1;
    std::printf("%d %d\n", port, static_cast<int>(::getpid()));
    std::fflush(stdout);
    for (;;)
        ::pause();
}
