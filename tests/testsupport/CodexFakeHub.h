#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace ferrolune::test {

// A stand-in for the Codex desktop app's IPC hub: a listening local socket at
// <Codex home>/ipc/ipc.sock (directory 0700, socket 0600) that a test scripts frame by frame.
// Frames are a 32-bit little-endian length and one JSON document.
class CodexFakeHub
{
public:
    // One accepted client.
    class Client
    {
    public:
        explicit Client(int descriptor) : m_descriptor(descriptor) {}
        ~Client();
        Client(Client&& other) noexcept;
        Client& operator=(Client&& other) noexcept;
        Client(const Client&) = delete;
        Client& operator=(const Client&) = delete;

        // The next frame's document; nothing when none came within `seconds` or the peer closed.
        std::optional<nlohmann::json> receive(double seconds = 5);
        // The next frame whose "type" (and "method", when given) match, skipping the others.
        std::optional<nlohmann::json> receiveMatching(std::string_view type, std::string_view method = {},
                                                      double seconds = 5);
        // Whether the peer closed within `seconds`, reading and dropping what it still sent.
        bool closedByPeer(double seconds = 5);
        // Whether the peer read everything sent so far within `seconds`.
        bool drained(double seconds = 5);
        // False when the peer is gone.
        bool send(const nlohmann::json& message);
        bool sendRaw(std::string_view bytes);
        void close();
        int descriptor() const { return m_descriptor; }

    private:
        bool readExactly(char* buffer, std::size_t size, double seconds);

        int m_descriptor = -1;
    };

    // Binds and, when `listen`, listens. Without it the test calls listen() itself (as another
    // account, say).
    explicit CodexFakeHub(const std::string& codexHome, bool listen = true);
    ~CodexFakeHub();
    CodexFakeHub(const CodexFakeHub&) = delete;
    CodexFakeHub& operator=(const CodexFakeHub&) = delete;

    const std::string& socketPath() const { return m_path; }
    int listeningDescriptor() const { return m_descriptor; }

    // The next client to connect within `seconds`.
    std::optional<Client> accept(double seconds = 5);

    static std::string frame(std::string_view body);

    // Messages of the hub's vocabulary.
    static nlohmann::json response(const nlohmann::json& request, const nlohmann::json& members);
    static nlohmann::json stateBroadcast(const std::string& owner, const std::string& target,
                                         const std::string& threadID, const nlohmann::json& change,
                                         int version = 11);

private:
    std::string m_path;
    int m_descriptor = -1;
};

} // namespace ferrolune::test
