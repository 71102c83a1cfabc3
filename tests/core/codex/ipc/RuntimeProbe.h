#pragma once

#include "core/codex/ipc/CodexRuntimeObserver.h"
#include "testsupport/CodexFakeHub.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ferrolune::test {

// Ids the scripted hub hands out.
inline const std::string clientID = "11111111-1111-4111-8111-111111111111";
inline const std::string ownerID = "22222222-2222-4222-8222-222222222222";
inline const std::string otherOwnerID = "33333333-3333-4333-8333-333333333333";
// The conversation `n` (1…9) and its session id.
std::string threadID(int n);
QString sessionID(int n);

// Records what a runtime observer reports, with the uptime of each report, and lets the test
// wait for it. Time stands still unless the test or the observer's wait moves it; a wait
// moves uptime at once by its whole length, or not at all when a stop or a reconnect request
// ends it.
class RuntimeProbe
{
public:
    struct Event
    {
        enum class Kind
        {
            health,
            map,
            diagnostic
        };
        Kind kind;
        CodexRuntimeHealth health = CodexRuntimeHealth::connecting;
        CodexRuntimeObserver::Snapshots map;
        QString text;
        double uptime = 0;
    };

    RuntimeProbe() = default;
    ~RuntimeProbe();

    std::unique_ptr<CodexRuntimeObserver>& start(const std::string& codexHome);
    CodexRuntimeObserver& observer() { return *m_observer; }
    // Stops the observer and waits for its loop to end.
    void finish();

    // Waits until `condition` holds for the events so far.
    bool waitUntil(const std::function<bool(const std::vector<Event>&)>& condition, double seconds = 10);
    bool waitForHealth(CodexRuntimeHealth health, std::size_t times = 1, double seconds = 10);
    bool waitForDiagnostic(const QString& text, double seconds = 10);
    bool waitForMaps(std::size_t count, double seconds = 10);

    std::vector<Event> events() const;
    std::vector<CodexRuntimeHealth> healths() const;
    std::vector<QString> diagnostics() const;
    std::vector<CodexRuntimeObserver::Snapshots> maps() const;
    // The uptime of each report of `health`.
    std::vector<double> healthTimes(CodexRuntimeHealth health) const;

    std::atomic<double> uptime{1000};
    std::atomic<double> date{800'000'000};
    std::atomic<int> waits{0};
    // Called on the observer's thread at the start of each wait, before it moves uptime: what
    // happens while the observer waits.
    std::function<void()> onWait;

private:
    void record(Event event);
    template <typename Value, typename Pick> std::vector<Value> collect(Event::Kind kind, Pick pick) const;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Event> m_events;
    std::unique_ptr<CodexRuntimeObserver> m_observer;
    // start() has handed the observer out.
    bool m_started = false;
};

// The scripted side of the hub.
// The first client, with "initialize" answered; nothing when the handshake did not come.
std::optional<CodexFakeHub::Client> handshake(CodexFakeHub& hub, const std::string& assigned = clientID);
// Answers the next discovery of conversation `n` with `owner` and takes the "following" true
// that follows. False when either did not come.
bool answerDiscovery(CodexFakeHub::Client& client, int n, const std::string& owner = ownerID);
// The next "thread-stream-following-changed" broadcast, or nothing.
std::optional<nlohmann::json> nextFollowing(CodexFakeHub::Client& client, double seconds = 5);

// Conversation states and changes as the desktop app streams them.
nlohmann::json conversationState(int n, const std::string& statusType, const std::string& turnStatus,
                                 const std::string& turnID = "turn-1");
nlohmann::json snapshotChange(double revision, const nlohmann::json& state);
nlohmann::json patchChange(double baseRevision, double revision, const nlohmann::json& patches);
// The state broadcast of `change` about conversation `n` from `owner` to this client.
nlohmann::json stateMessage(int n, const nlohmann::json& change, int version = 11,
                            const std::string& owner = ownerID);

} // namespace ferrolune::test
