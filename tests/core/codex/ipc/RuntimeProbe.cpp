/*
 * Runs a CodexRuntimeObserver on clocks the test controls and turns its callbacks into one list of
 * events stamped with the fake uptime. The callbacks append under m_mutex and signal m_changed,
 * and waitUntil() sleeps on the same pair in the test's thread. The observer's waits do not sleep:
 * they run the test's hook and then move uptime forward. The free functions at the end tie the
 * shared hub script to numbered thread IDs.
 */
#include "tests/core/codex/ipc/RuntimeProbe.h"

#include "core/codex/CodexSessionID.h"
#include "testsupport/CodexHubScript.h"

#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <utility>

namespace ferrolune::test {

// Pads the number to twelve digits, so 1 gives aaaaaaaa-aaaa-4aaa-8aaa-000000000001, which has the
// form of a UUID. The number must not be negative, as a minus sign would break that form.
std::string threadID(int n)
{
    char text[40];
    std::snprintf(text, sizeof text, "aaaaaaaa-aaaa-4aaa-8aaa-%012d", n);
    return text;
}

QString sessionID(int n)
{
    return CodexSessionID::sessionPrefix + QString::fromStdString(threadID(n));
}

// Ends the observer while the mutex and the event list its callbacks use still exist.
RuntimeProbe::~RuntimeProbe()
{
    finish();
}

std::unique_ptr<CodexRuntimeObserver>& RuntimeProbe::start(const std::string& codexHome)
{
    CodexRuntimeObserver::Options options;
    options.clock = [this] { return date.load(); };
    options.uptime = [this] { return uptime.load(); };
    options.wait = [this](CodexRuntimeRequests& requests, double seconds) {
        // Counted before the hook runs, so the hook sees 1 during the first wait.
        ++waits;
        // The observer's thread may wait before start() has handed the observer out, and a hook
        // may reach it through observer().
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_started; });
        }
        // Called without the lock, so a hook may use healthTimes() and the other readers, which
        // take it themselves.
        if (onWait)
            onWait();
        // A request the hook made ends the wait at once; else it lasts its whole length.
        if (!requests.woken())
            uptime = uptime + seconds;
    };
    {
        const std::lock_guard lock(m_mutex);
        // Cleared before the new observer is made. A value left from an earlier start would let
        // the new thread's hook reach the old observer.
        m_started = false;
    }
    auto observer = std::make_unique<CodexRuntimeObserver>(
        QString::fromStdString(codexHome),
        [this](const QString& text) {
            record({Event::Kind::diagnostic, {}, {}, text, uptime});
        },
        [this](CodexRuntimeHealth health) {
            record({Event::Kind::health, health, {}, {}, uptime});
        },
        [this](const CodexRuntimeObserver::Snapshots& map) {
            record({Event::Kind::map, {}, map, {}, uptime});
        },
        options);
    // An earlier observer ends outside the lock: its thread may still record.
    std::unique_ptr<CodexRuntimeObserver> earlier;
    {
        const std::lock_guard lock(m_mutex);
        // The swap and the flag change under one lock, so a thread that sees m_started also finds
        // the new observer.
        earlier = std::exchange(m_observer, std::move(observer));
        m_started = true;
    }
    // Comes before the earlier observer ends, as its thread may also be waiting for m_started.
    m_changed.notify_all();
    earlier.reset();
    // A reference to the member itself: it becomes empty after finish() and holds the newer
    // observer after another start().
    return m_observer;
}

// The recorded events stay readable, and a second call does nothing. It takes no lock, since the
// ending thread may still record.
void RuntimeProbe::finish()
{
    m_observer.reset();
}

void RuntimeProbe::record(Event event)
{
    {
        const std::lock_guard lock(m_mutex);
        m_events.push_back(std::move(event));
    }
    // Wakes all waiters, because the test's thread and an observer waiting for start() share this
    // condition variable.
    m_changed.notify_all();
}

// The condition runs with m_mutex held, so it must look at the list it is given and not call
// events(), which would lock again. Earlier events count too, and `seconds` is real time; on a
// timeout the result is the condition's last answer.
bool RuntimeProbe::waitUntil(const std::function<bool(const std::vector<Event>&)>& condition, double seconds)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::duration<double>(seconds),
                              [&] { return condition(m_events); });
}

bool RuntimeProbe::waitForHealth(CodexRuntimeHealth health, std::size_t times, double seconds)
{
    return waitUntil(
        [&](const std::vector<Event>& events) {
            // Counts from the start of the recording, not from this call: to wait for a second
            // connecting, ask for 2 even if the first has already been seen.
            std::size_t seen = 0;
            for (const Event& event : events)
                seen += event.kind == Event::Kind::health && event.health == health;
            return seen >= times;
        },
        seconds);
}

bool RuntimeProbe::waitForDiagnostic(const QString& text, double seconds)
{
    return waitUntil(
        [&](const std::vector<Event>& events) {
            return std::any_of(events.cbegin(), events.cend(), [&](const Event& event) {
                return event.kind == Event::Kind::diagnostic && event.text == text;
            });
        },
        seconds);
}

bool RuntimeProbe::waitForMaps(std::size_t count, double seconds)
{
    return waitUntil(
        [&](const std::vector<Event>& events) {
            return static_cast<std::size_t>(
                       std::count_if(events.cbegin(), events.cend(), [](const Event& event) {
                           return event.kind == Event::Kind::map;
                       })) >= count;
        },
        seconds);
}

std::vector<RuntimeProbe::Event> RuntimeProbe::events() const
{
    const std::lock_guard lock(m_mutex);
    // Returns a copy, so the caller can go through it while the observer goes on recording.
    return m_events;
}

template <typename Value, typename Pick>
std::vector<Value> RuntimeProbe::collect(Event::Kind kind, Pick pick) const
{
    std::vector<Value> found;
    for (const Event& event : events()) {
        // The kind must be checked first, because an event fills only the field of its own kind
        // and leaves the others at their defaults.
        if (event.kind == kind)
            found.push_back(pick(event));
    }
    return found;
}

std::vector<CodexRuntimeHealth> RuntimeProbe::healths() const
{
    return collect<CodexRuntimeHealth>(Event::Kind::health, [](const Event& event) { return event.health; });
}

std::vector<QString> RuntimeProbe::diagnostics() const
{
    return collect<QString>(Event::Kind::diagnostic, [](const Event& event) { return event.text; });
}

std::vector<CodexRuntimeObserver::Snapshots> RuntimeProbe::maps() const
{
    return collect<CodexRuntimeObserver::Snapshots>(Event::Kind::map,
                                                    [](const Event& event) { return event.map; });
}

// The times are in the order of recording, so those of two healths can be paired by index.
std::vector<double> RuntimeProbe::healthTimes(CodexRuntimeHealth health) const
{
    std::vector<double> found;
    for (const Event& event : events()) {
        if (event.kind == Event::Kind::health && event.health == health)
            found.push_back(event.uptime);
    }
    return found;
}

std::optional<CodexFakeHub::Client> handshake(CodexFakeHub& hub, const std::string& assigned)
{
    return hubscript::handshake(hub, assigned);
}

bool answerDiscovery(CodexFakeHub::Client& client, int n, const std::string& owner)
{
    // True only when the script returns the ID of conversation `n`.
    return hubscript::answerDiscovery(client, owner) == threadID(n);
}

std::optional<nlohmann::json> nextFollowing(CodexFakeHub::Client& client, double seconds)
{
    return hubscript::nextFollowing(client, seconds);
}

// The hub's times count from 1970, so the 978,307,200 s between 1970 and 2001 are added:
// 800,000,000 becomes 1,778,307,200, less the ten seconds.
nlohmann::json conversationState(int n, const std::string& statusType, const std::string& turnStatus,
                                 const std::string& turnID)
{
    // Ten seconds before the probe's date (800,000,000 s after 2001).
    return hubscript::conversationState(threadID(n), statusType, turnStatus, turnID,
                                        800'000'000.0 + 978'307'200.0 - 10);
}

nlohmann::json snapshotChange(double revision, const nlohmann::json& state)
{
    return hubscript::snapshotChange(revision, state);
}

nlohmann::json patchChange(double baseRevision, double revision, const nlohmann::json& patches)
{
    return hubscript::patchChange(baseRevision, revision, patches);
}

nlohmann::json stateMessage(int n, const nlohmann::json& change, int version, const std::string& owner)
{
    return CodexFakeHub::stateBroadcast(owner, clientID, threadID(n), change, version);
}

} // namespace ferrolune::test
