#include "testsupport/CodexFakeHub.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <linux/sockios.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace ferrolune::test {

namespace {

using Clock = std::chrono::steady_clock;

int millisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

Clock::time_point deadlineAfter(double seconds)
{
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

bool waitFor(int descriptor, short events, Clock::time_point deadline)
{
    while (true) {
        pollfd entry{descriptor, events, 0};
        const int ready = ::poll(&entry, 1, millisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0;
    }
}

} // namespace

CodexFakeHub::CodexFakeHub(const std::string& codexHome, bool listen) : m_path(codexHome + "/ipc/ipc.sock")
{
    const std::string directory = codexHome + "/ipc";
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot make " + directory);
    ::chmod(directory.c_str(), 0700);
    m_descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (m_descriptor < 0 || m_path.size() >= sizeof address.sun_path)
        throw std::runtime_error("cannot make a socket at " + m_path);
    std::memcpy(address.sun_path, m_path.c_str(), m_path.size());
    ::unlink(m_path.c_str());
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API takes the generic address
    if (::bind(m_descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(m_path.c_str(), 0600) != 0 || (listen && ::listen(m_descriptor, 16) != 0))
        throw std::runtime_error("cannot listen at " + m_path);
}

CodexFakeHub::~CodexFakeHub()
{
    ::close(m_descriptor);
    ::unlink(m_path.c_str());
}

std::optional<CodexFakeHub::Client> CodexFakeHub::accept(double seconds)
{
    if (!waitFor(m_descriptor, POLLIN, deadlineAfter(seconds)))
        return std::nullopt;
    const int client = ::accept4(m_descriptor, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return std::nullopt;
    return Client(client);
}

std::string CodexFakeHub::frame(std::string_view body)
{
    std::string bytes;
    const auto length = static_cast<std::uint32_t>(body.size());
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
    bytes.append(body);
    return bytes;
}

nlohmann::json CodexFakeHub::response(const nlohmann::json& request, const nlohmann::json& members)
{
    nlohmann::json message{
        {"type", "response"}, {"requestId", request.at("requestId")}, {"method", request.at("method")}};
    message.update(members);
    return message;
}

nlohmann::json CodexFakeHub::stateBroadcast(const std::string& owner, const std::string& target,
                                            const std::string& threadID, const nlohmann::json& change,
                                            int version)
{
    return {{"type", "broadcast"},
            {"method", "thread-stream-state-changed"},
            {"sourceClientId", owner},
            {"targetClientIds", nlohmann::json::array({target})},
            {"version", version},
            {"params", {{"hostId", "local"}, {"conversationId", threadID}, {"change", change}}}};
}

CodexFakeHub::Client::~Client()
{
    close();
}

CodexFakeHub::Client::Client(Client&& other) noexcept : m_descriptor(std::exchange(other.m_descriptor, -1)) {}

CodexFakeHub::Client& CodexFakeHub::Client::operator=(Client&& other) noexcept
{
    if (this != &other) {
        close();
        m_descriptor = std::exchange(other.m_descriptor, -1);
    }
    return *this;
}

void CodexFakeHub::Client::close()
{
    if (m_descriptor >= 0)
        ::close(std::exchange(m_descriptor, -1));
}

bool CodexFakeHub::Client::readExactly(char* buffer, std::size_t size, double seconds)
{
    const auto deadline = deadlineAfter(seconds);
    std::size_t done = 0;
    while (done < size) {
        if (!waitFor(m_descriptor, POLLIN, deadline))
            return false;
        const ssize_t count = ::recv(m_descriptor, buffer + done, size - done, 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        done += static_cast<std::size_t>(count);
    }
    return true;
}

std::optional<nlohmann::json> CodexFakeHub::Client::receive(double seconds)
{
    unsigned char header[4];
    if (!readExactly(reinterpret_cast<char*>(header), sizeof header, seconds))
        return std::nullopt;
    std::uint32_t length = 0;
    for (std::size_t i = 0; i < sizeof header; ++i)
        length |= static_cast<std::uint32_t>(header[i]) << (8 * i);
    std::string body(length, '\0');
    if (!readExactly(body.data(), body.size(), seconds))
        return std::nullopt;
    return nlohmann::json::parse(body);
}

std::optional<nlohmann::json> CodexFakeHub::Client::receiveMatching(std::string_view type,
                                                                    std::string_view method, double seconds)
{
    const auto deadline = deadlineAfter(seconds);
    while (true) {
        const double left = static_cast<double>(millisecondsLeft(deadline)) / 1000;
        auto message = receive(left);
        if (!message)
            return std::nullopt;
        if (message->value("type", "") == type && (method.empty() || message->value("method", "") == method))
            return message;
    }
}

bool CodexFakeHub::Client::closedByPeer(double seconds)
{
    const auto deadline = deadlineAfter(seconds);
    char buffer[4096];
    while (waitFor(m_descriptor, POLLIN, deadline)) {
        const ssize_t count = ::recv(m_descriptor, buffer, sizeof buffer, 0);
        if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN))
            return true;
    }
    return false;
}

bool CodexFakeHub::Client::drained(double seconds)
{
    const auto deadline = deadlineAfter(seconds);
    while (Clock::now() < deadline) {
        int unread = 0;
        if (::ioctl(m_descriptor, SIOCOUTQ, &unread) != 0)
            return false;
        if (unread == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

bool CodexFakeHub::Client::send(const nlohmann::json& message)
{
    return sendRaw(frame(message.dump()));
}

bool CodexFakeHub::Client::sendRaw(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t sent = ::send(m_descriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

} // namespace ferrolune::test
