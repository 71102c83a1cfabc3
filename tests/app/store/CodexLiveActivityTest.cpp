/*
 * Exercises the live activity of Codex sessions: how reports from the session log and from the
 * desktop client become the phases shown, which conversations are followed, and when reports are
 * dropped. Three fixtures build on each other. The first puts a probe in place of the log watcher
 * and lets tests report by hand on a fake clock; the second uses the default observers in a
 * temporary home; the third adds a fake desktop hub and real time. Observers are set up before
 * start() and begin to work once a read has connected, so the connect helpers come first in nearly
 * every test. Reports arrive through the event loop, so tests settle or poll before looking at the
 * outcome.
 */
#include "app/store/LocalAgentConnections.h"
#include "app/store/SystemStoreClock.h"
#include "core/codex/ipc/CodexRuntimeRequests.h"
#include "core/localization/LuneL.h"
#include "tests/app/store/CodexStoreFixture.h"
#include "testsupport/CodexHubScript.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTimeZone>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace ferrolune::test::codexLiveActivityTest {
namespace {

using namespace Qt::StringLiterals;

// Records what the store configures and hands the test its report callback.
struct WatcherProbe
{
    // Kept apart from the watcher so that a test can still report after the store has stopped or
    // dropped it.
    StoreServices::ActivityCallback callback;
    // Holds one entry per configure() call, so its size counts the calls.
    QList<QHash<QString, QString>> configured;
    int stops = 0;
};

// The store owns the watcher while the test shares the probe, whose record therefore stays
// readable once the watcher is gone.
class ProbeWatcher final : public CodexActivityObserving
{
public:
    explicit ProbeWatcher(std::shared_ptr<WatcherProbe> probe) : m_probe(std::move(probe)) {}
    void configure(QHash<QString, QString> sessions) override
    {
        m_probe->configured.append(std::move(sessions));
    }
    void stop() override { ++m_probe->stops; }

private:
    std::shared_ptr<WatcherProbe> m_probe;
};

// Live activity with the session-log watcher replaced by a probe: no desktop client.
class CodexLiveActivityTest : public CodexStoreFixture
{
protected:
    CodexLiveActivityTest()
    {
        // Must be set before the store is started. The probe is captured by value because the
        // factory is kept in the services; it already exists here, since member initialisers run
        // before the constructor body.
        fakes.services().codexActivityFactory = [probe = probe](StoreServices::ActivityCallback callback) {
            probe->callback = std::move(callback);
            return std::make_unique<ProbeWatcher>(probe);
        };
    }

    CodexLiveActivity& live() { return *fakes.store().codexLiveActivity(); }

    void connect(const std::vector<Json>& threads)
    {
        script(threads);
        start();
        read();
        ASSERT_TRUE(codex().codexIsConnected());
        // A callback proves that the connection created the watcher, so tests may call it without
        // checking.
        ASSERT_TRUE(probe->callback);
    }

    // The last activity lies one second before the fake clock's present, and observedAt is left to
    // the caller, so two snapshots can differ in the time of observation alone.
    CodexActivitySnapshot snapshot(SessionPhase phase, Instant observedAt)
    {
        return CodexActivitySnapshot::make({.phase = phase,
                                            .lastActivityAt = fakes.clock->now() - 1,
                                            .observedAt = observedAt,
                                            .evidenceLabel = u"log"_s});
    }

    std::shared_ptr<WatcherProbe> probe = std::make_shared<WatcherProbe>();
};

TEST_F(CodexLiveActivityTest, ASecondObservationOnlyReconfiguresTheWatcher)
{
    connect({thread(1)});
    // Taken after the first observation. It would change if the second read started a new
    // observation instead of adjusting the running one.
    const QUuid generation = live().activityGeneration();
    read();
    EXPECT_EQ(live().activityGeneration(), generation);
    // One configuration per read, with no stop between them.
    EXPECT_EQ(probe->configured.size(), 2);
    EXPECT_EQ(probe->stops, 0);
    // No desktop client without the default watcher: nothing to follow.
    EXPECT_TRUE(live().codexRuntimeIDs().isEmpty());
}

TEST_F(CodexLiveActivityTest, AReportQueuedBeforeAStopChangesNothing)
{
    connect({thread(1)});
    // The callback merely queues the report; it is delivered when the event loop runs in settle(),
    // after the stop.
    probe->callback({{sessionID(1), snapshot(SessionPhase::running, fakes.clock->now())}});
    live().stopCodexActivity();
    StoreOverFakes::settle();
    EXPECT_TRUE(live().codexActivities().isEmpty());
    EXPECT_EQ(probe->stops, 1);
    EXPECT_EQ(live().codexRuntimeStatusLabel(), LuneL(u"实时状态：尚未就绪"_s));
}

// A sampler given through its factory runs beside a replaced watcher; its sample is shown while
// fresh and goes with the observation.
TEST_F(CodexLiveActivityTest, AGivenSamplersSampleIsShownWhileFreshUntilTheStop)
{
    struct Sampler final : CodexResourceObserving
    {
        explicit Sampler(std::shared_ptr<int> stops) : m_stops(std::move(stops)) {}
        void stop() override { ++*m_stops; }
        // Shared with the test, because the sampler itself is destroyed by the store.
        std::shared_ptr<int> m_stops;
    };
    auto stops = std::make_shared<int>(0);
    // Holds the callback outside the sampler, so the test can report both during the observation
    // and after it has stopped.
    auto report = std::make_shared<StoreServices::ResourceCallback>();
    fakes.services().codexResourceFactory = [stops, report](StoreServices::ResourceCallback callback) {
        *report = std::move(callback);
        return std::make_unique<Sampler>(stops);
    };
    connect({thread(1)});
    ASSERT_TRUE(*report);
    AgentResourceSnapshot sample;
    sample.residentMemoryBytes = 1 << 20;
    sample.processCount = 2;
    sample.observedAt = fakes.clock->now();
    (*report)(sample);
    StoreOverFakes::settle();
    const PanelFeed& panel = *fakes.store().panelFeed();
    EXPECT_EQ(live().codexResources(), sample);
    // The panel takes the time as an argument, so the clock does not move: the sample is shown at
    // an age of 11 seconds and withheld at 13.
    EXPECT_EQ(panel.codexResources(fakes.clock->now() + 11), sample);
    EXPECT_FALSE(panel.codexResources(fakes.clock->now() + 13)) << "a stale sample is not shown";

    live().stopCodexActivity();
    EXPECT_EQ(*stops, 1);
    EXPECT_FALSE(live().codexResources());
    (*report)(sample);
    // The old callback still exists after the stop, but a sample sent through it must not reappear
    // in the panel.
    StoreOverFakes::settle();
    EXPECT_FALSE(panel.codexResources(fakes.clock->now()));
}

TEST_F(CodexLiveActivityTest, PublishingFusesArchiveSessionsAndGatesUnchangedLooks)
{
    connect({thread(1)});
    // Created after the connection is up, so it counts only the changes caused by the reports
    // below.
    QSignalSpy changes(&live(), &CodexLiveActivity::codexActivitiesChanged);
    const Instant now = fakes.clock->now();
    // Session 9 is not in the archive, so its report must be left out although it arrives together
    // with a valid one.
    probe->callback({{sessionID(1), snapshot(SessionPhase::running, now)},
                     {sessionID(9), snapshot(SessionPhase::running, now)}});
    StoreOverFakes::settle();
    ASSERT_EQ(live().codexActivities().keys(), QStringList{sessionID(1)});
    EXPECT_EQ(changes.size(), 1);
    const QList<AgentSession>& sessions = fakes.store().sessionSources()->sessions();
    const auto session = std::find_if(sessions.cbegin(), sessions.cend(),
                                      [](const AgentSession& s) { return s.id == sessionID(1); });
    ASSERT_NE(session, sessions.cend());
    EXPECT_EQ(session->phase, SessionPhase::running);

    // The clock stands still, so just observedAt differs from the first report. Nothing visible
    // changed, hence no second signal.
    probe->callback({{sessionID(1), snapshot(SessionPhase::running, now + 1)}});
    StoreOverFakes::settle();
    EXPECT_EQ(changes.size(), 1);

    // A different phase is a visible change and raises the count to 2.
    probe->callback({{sessionID(1), snapshot(SessionPhase::waitingForUser, now + 2)}});
    StoreOverFakes::settle();
    EXPECT_EQ(changes.size(), 2);
}

// The published phase is the one the activity has now: a report that runs out turns its session
// unknown at its expiry, with no report in between, and a session without activity is unknown.
TEST_F(CodexLiveActivityTest, ThePublishedPhaseRunsOutWithItsActivity)
{
    connect({thread(1), thread(2)});
    SessionSources& sources = *fakes.store().sessionSources();
    // Reads the published sessions, not the activities, because the phase that views get is what
    // is under test.
    const auto phaseOf = [&sources](const QString& id) -> std::optional<SessionPhase> {
        for (const AgentSession& session : sources.sessions())
            if (session.id == id)
                return session.phase;
        return std::nullopt;
    };
    const CodexActivitySnapshot running = snapshot(SessionPhase::running, fakes.clock->now());
    // Running reports carry an expiry, and the clock steps below are computed from it.
    ASSERT_TRUE(running.expiresAt);
    probe->callback({{sessionID(1), running}});
    StoreOverFakes::settle();
    EXPECT_EQ(phaseOf(sessionID(1)), SessionPhase::running);
    EXPECT_EQ(phaseOf(sessionID(2)), SessionPhase::unknown);

    // Created once the report is published, so any count comes from the expiry.
    QSignalSpy published(&sources, &SessionSources::sessionsChanged);
    // Stops one second short of the expiry. If the report ran out in 60 seconds, the clock would
    // move by 59 here and by 2 below, ending one second past it.
    fakes.clock->advance(*running.expiresAt - fakes.clock->now() - 1);
    EXPECT_EQ(phaseOf(sessionID(1)), SessionPhase::running) << "not yet expired";
    EXPECT_EQ(published.count(), 0);
    fakes.clock->advance(2);
    EXPECT_EQ(phaseOf(sessionID(1)), SessionPhase::unknown);
    // The expiry publishes by itself and does so once.
    EXPECT_EQ(published.count(), 1);
    // The activity stays in the map; its phase is worked out for a given time, which is why it
    // reads unknown now.
    EXPECT_EQ(live().codexActivities().value(sessionID(1)).phaseAt(fakes.clock->now()),
              SessionPhase::unknown);
}

TEST_F(CodexLiveActivityTest, ReportsWhileDisconnectedAreDropped)
{
    connect({thread(1)});
    // Copied before the disconnect, to act as a watcher whose report comes too late.
    StoreServices::ActivityCallback callback = probe->callback;
    codex().disconnectCodex();
    callback({{sessionID(1), snapshot(SessionPhase::running, fakes.clock->now())}});
    StoreOverFakes::settle();
    EXPECT_TRUE(live().codexActivities().isEmpty());
    EXPECT_EQ(live().codexRuntimeStatusLabel(), LuneL(u"实时状态：未连接"_s));
}

TEST_F(CodexLiveActivityTest, RecoveryWithoutADesktopClientReadsAgainAtMostEveryFiveSeconds)
{
    connect({thread(1)});
    const int reads = requests("account/read");
    // With no desktop client there is nothing to reconnect, so a recovery falls back to a new
    // read.
    live().recoverCodexRuntime();
    ASSERT_TRUE(waitIdle());
    live().recoverCodexRuntime();
    ASSERT_TRUE(waitIdle());
    // Two recoveries but one read: no fake time passed between them, so the second fell inside the
    // five seconds.
    EXPECT_EQ(requests("account/read"), reads + 1);
    // Exactly five seconds are enough for the next recovery to read again.
    fakes.clock->advance(5);
    live().recoverCodexRuntime();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(requests("account/read"), reads + 2);
}

TEST_F(CodexLiveActivityTest, TheCodexHomeIsAnAbsoluteSettingOrTheHomeFolder)
{
    // An absolute path is taken as written, even with dots in it, while a relative or an empty one
    // gives way to .codex in the home folder.
    const QList<std::pair<QString, QString>> cases{{u"/somewhere/codex"_s, u"/somewhere/codex"_s},
                                                   {u"/a/../b"_s, u"/a/../b"_s},
                                                   {u"relative/codex"_s, u"/home/someone/.codex"_s},
                                                   {QString(), u"/home/someone/.codex"_s}};
    for (const auto& [setting, expected] : cases) {
        TemporaryDirectory dataDirectory;
        StoreOverFakes store(QString::fromStdString(dataDirectory.path()));
        // Set before build(). HOME is given here as well, so the expected fallback does not depend
        // on the machine.
        store.services().environment = {{u"CODEX_HOME"_s, setting}, {u"HOME"_s, u"/home/someone"_s}};
        EXPECT_EQ(store.build().codexLiveActivity()->codexHome(), expected) << setting.toStdString();
    }
}

// The default observers: the fake app-server found in ~/.local/bin of a temporary home, no
// desktop socket (as on Linux).
class CodexDefaultObserversTest : public CodexStoreFixture
{
protected:
    CodexDefaultObserversTest()
    {
        if (const char* value = std::getenv("HOME"))
            m_home = value;
        ::setenv("HOME", home.path().c_str(), 1);
        std::filesystem::create_directories(home.file(".local/bin"));
        std::filesystem::create_symlink(FakeCodexScript::executable(), home.file(".local/bin/codex"));
        // Without a given executable the store has to look for one, and finds the link just made.
        fakes.services().codexExecutable.reset();
    }

    ~CodexDefaultObserversTest() override
    {
        // The store goes first, so that nothing of it runs while HOME changes back.
        fakes.release();
        if (m_home)
            ::setenv("HOME", m_home->c_str(), 1);
    }

    CodexLiveActivity& live() { return *fakes.store().codexLiveActivity(); }

    // Twelve threads, the later the newer, read through a started connection.
    void readTwelveThreads()
    {
        // Thread n is updated n seconds after a common base, so 12 is the newest and 1 the oldest.
        std::vector<Json> threads;
        for (int index = 1; index <= 12; ++index)
            threads.push_back(thread(index, 1700000000 + index));
        script(threads);
        start();
        read();
    }

private:
    std::optional<std::string> m_home;
};

// As many as the desktop client follows.
TEST_F(CodexDefaultObserversTest, TheNewestArchiveSessionsAreFollowedAndTheSelectedFirst)
{
    constexpr auto follows = static_cast<int>(CodexRuntimeRequests::maximumFollows);
    // With twelve or more follows all sessions would be followed, and the test could not show
    // which ones are preferred.
    static_assert(follows < 12);
    readTwelveThreads();
    ASSERT_TRUE(codex().codexIsConnected());
    QStringList newest;
    // With 8 follows this gives 12 down to 5, newest first.
    for (int index = 12; index > 12 - follows; --index)
        newest.append(sessionID(index));
    EXPECT_EQ(live().codexRuntimeIDs(), newest);

    SessionSources& sources = *fakes.store().sessionSources();
    // Session 1 is the oldest and would not be followed by age. Selected, it moves to the front
    // and pushes the last one out, so the size stays the same.
    sources.setSelectedSessionID(sessionID(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return live().codexRuntimeIDs().first() == sessionID(1); }, 5000));
    EXPECT_EQ(live().codexRuntimeIDs().size(), follows);

    // A selection that is not a Codex session has no claim to a place, so the order by age
    // returns.
    sources.setSelectedSessionID(u"claude:elsewhere"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return live().codexRuntimeIDs() == newest; }, 5000));

    // Linux has no desktop app: the client finds no socket.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return live().codexRuntimeHealth() == CodexRuntimeHealth::unavailable; }, 10000));
    // The lack of a desktop service is an ordinary state, reported as waiting and not as something
    // the user has to attend to.
    EXPECT_EQ(live().codexRuntimeStatusLabel(), LuneL(u"实时状态：等待 Codex 桌面服务"_s));
    EXPECT_FALSE(live().codexRuntimeNeedsAttention());
}

// A merge only reads: the session it selects is followed once it returned, commanded by the
// lifecycle.
TEST_F(CodexDefaultObserversTest, AMergeSelectsAndTheLifecycleHasTheSelectionFollowedAfterIt)
{
    readTwelveThreads();
    ASSERT_TRUE(codex().codexIsConnected());
    const QStringList before = live().codexRuntimeIDs();
    // Guards the wait at the end, which would pass at once if session 1 were already in front.
    ASSERT_NE(before.first(), sessionID(1));

    SessionSources& sources = *fakes.store().sessionSources();
    sources.mergeImportSelected(sessionID(1));
    EXPECT_EQ(sources.selectedSessionID(), sessionID(1));
    // Compared before the event loop runs again, so a follow ordered from inside the merge would
    // be caught here.
    EXPECT_EQ(live().codexRuntimeIDs(), before) << "the merge commanded the live activity";
    ASSERT_TRUE(QTest::qWaitFor([&] { return live().codexRuntimeIDs().first() == sessionID(1); }, 5000));
}

// The desktop client against the fake hub on <Codex home>/ipc/ipc.sock, in real time as the
// client itself runs.
class CodexHubTest : public CodexDefaultObserversTest
{
protected:
    using Client = CodexFakeHub::Client;

    CodexHubTest()
    {
        // This replaces the fake clock the services owned, so the fakes' own pointer to it is
        // cleared. Tests of this fixture wait in real time and cannot use fakes.clock.
        fakes.services().clock = std::make_unique<SystemStoreClock>();
        fakes.clock = nullptr;
    }

    // Cuts the time to whole milliseconds, which is why activityShownSince() allows 0.001 seconds
    // of slack.
    static std::string stamp(double unix)
    {
        return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(unix * 1000), QTimeZone::utc())
            .toString(Qt::ISODateWithMs)
            .toStdString();
    }

    // A log line of turn-1: an event, with an item for "item_completed".
    static std::string logEvent(const std::string& type, double unix)
    {
        // The turn id is the one stream() uses, so the log and the desktop app describe the same
        // turn.
        return R"({"timestamp":")" + stamp(unix) + R"(","type":"event_msg","payload":{"type":")" + type +
               R"(","turn_id":"turn-1","item":{"type":"AgentMessage","id":"i"}}})";
    }

    static double unixNow() { return unixFromInstant(currentInstant()); }

    // The store's client is given the first id in the handshake, and the second stands for the
    // desktop window that owns the conversations.
    static inline const std::string clientID = "11111111-1111-4111-8111-111111111111";
    static inline const std::string ownerID = "22222222-2222-4222-8222-222222222222";

    // Twelve archive sessions, `n` updated n seconds after the first; those in `logged` with a
    // session log. Returns once the hub's client follows as many of them as it may.
    void connect(const std::vector<int>& logged = {})
    {
        std::vector<Json> threads;
        for (int n = 1; n <= 12; ++n) {
            Json made = thread(n, 1700000000 + n);
            // Only these threads name a log file, at the path appendLog() writes to.
            if (std::find(logged.cbegin(), logged.cend(), n) != logged.cend())
                made["path"] = logPath(n);
            threads.push_back(made);
        }
        script(threads);
        start();
        read();
        ASSERT_TRUE(codex().codexIsConnected());
        // The client connects once the read has set up the observation, so the hub can accept it
        // only now.
        client = hubscript::handshake(*hub, clientID);
        ASSERT_TRUE(client);
        const auto follows = static_cast<std::size_t>(CodexRuntimeRequests::maximumFollows);
        // Also consumes the first round of follow messages, so that later calls of serve() and
        // nextDiscovery() see newer ones.
        ASSERT_EQ(serve(follows).size(), follows);
    }

    std::string logPath(int n) const
    {
        return codexHome.file("sessions/2026/12/12/rollout-2026-12-12T10-00-00-" + uuid(n) + ".jsonl");
    }

    void appendLog(int n, const std::string& line)
    {
        std::filesystem::create_directories(std::filesystem::path(logPath(n)).parent_path());
        // The stream is closed at the end of the statement, so the whole line is in the file when
        // the call returns.
        std::ofstream(logPath(n), std::ios::app) << line << '\n';
    }

    // Answers every owner discovery until `follows` conversations are followed; the conversations.
    std::set<std::string> serve(std::size_t follows)
    {
        // A set, so a conversation announced twice counts once.
        std::set<std::string> followed;
        while (followed.size() < follows) {
            const std::optional<Json> frame = client->receive();
            // No further frame came. The result is then smaller than asked for, which callers
            // notice by comparing it.
            if (!frame)
                break;
            // The client follows a conversation after it has learned its owner, so leaving this
            // unanswered would stall the loop.
            if (frame->value("method", "") == "thread-owner-discovery" &&
                frame->value("type", "") == "request")
                client->send(CodexFakeHub::response(
                    *frame, {{"resultType", "success"}, {"handledByClientId", ownerID}}));
            else if (frame->value("method", "") == "thread-stream-following-changed" &&
                     frame->at("params").at("following") == true)
                followed.insert(frame->at("params").at("conversationId").get<std::string>());
        }
        return followed;
    }

    // The next discovery that is not a heartbeat to a known owner; its conversation.
    std::optional<std::string> nextDiscovery(double seconds)
    {
        // The time limit applies to the wait for one frame and starts anew after a skipped
        // heartbeat.
        while (const std::optional<Json> frame =
                   client->receiveMatching("request", "thread-owner-discovery", seconds)) {
            if (!frame->contains("targetClientId"))
                return frame->at("params").at("conversationId").get<std::string>();
        }
        return std::nullopt;
    }

    // The desktop app streams conversation `n` in this state.
    void stream(int n, const std::string& statusType, const std::string& turnStatus, double revision,
                const Json& flags = Json::array())
    {
        // The turn began ten seconds ago, so it looks like one already under way.
        const double started = unixNow() - 10;
        const Json state =
            hubscript::conversationState(uuid(n), statusType, turnStatus, "turn-1", started, flags);
        // Sends a full snapshot. Tests raise the revision when they stream the same conversation
        // again.
        ASSERT_TRUE(client->send(CodexFakeHub::stateBroadcast(ownerID, clientID, uuid(n),
                                                              hubscript::snapshotChange(revision, state))));
    }

    // Whether the activity shown for conversation `n` reaches `unix` (seconds).
    bool activityShownSince(int n, double unix)
    {
        // The log is watched in real time, hence the generous limit; the wait ends as soon as the
        // activity shows.
        return QTest::qWaitFor(
            [&] {
                const auto& shown = live().codexActivities();
                const auto found = shown.constFind(sessionID(n));
                return found != shown.cend() && found->lastActivityAt &&
                       *found->lastActivityAt >= instantFromUnix(unix) - 0.001;
            },
            30000);
    }

    bool runtimePhase(int n, SessionPhase phase)
    {
        return QTest::qWaitFor(
            [&] {
                // These are the phases reported by the desktop app alone, before they are combined
                // with the log.
                const auto& runtime = live().codexRuntimeActivities();
                const auto found = runtime.constFind(sessionID(n));
                return found != runtime.cend() && found->phase == phase;
            },
            5000);
    }

    // Listening before the store starts, so the client finds the socket. It is optional so that a
    // test can replace it with a hub in another directory.
    std::optional<CodexFakeHub> hub{std::in_place, codexHome.path()};
    // Declared after the hub and therefore destroyed before it.
    std::optional<Client> client;
};

TEST_F(CodexHubTest, ASessionAwaitingApprovalStaysFollowedAheadOfRecentOnes)
{
    connect();
    SessionSources& sources = *fakes.store().sessionSources();
    sources.setSelectedSessionID(sessionID(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return live().codexRuntimeIDs().first() == sessionID(1); }, 5000))
        << "selecting is enough to follow";
    // Waits for the follow of conversation 1, so that the state streamed next reaches a client
    // that listens for it.
    ASSERT_EQ(serve(1), std::set<std::string>{uuid(1)});
    stream(1, "active", "inProgress", 1, {"waitingOnApproval"});
    ASSERT_TRUE(runtimePhase(1, SessionPhase::waitingForApproval));

    // Without the selection the oldest session would lose its place, so what holds it now is the
    // pending approval.
    sources.setSelectedSessionID(std::nullopt);
    QStringList expected{sessionID(1)};
    // Session 1 takes one of the 8 places, which leaves seven for 12 down to 6.
    for (int n = 12; n > 5; --n)
        expected.append(sessionID(n));
    EXPECT_TRUE(QTest::qWaitFor([&] { return live().codexRuntimeIDs() == expected; }, 5000));
}

// The connection check counts the followed conversations the desktop app reports whose session
// the merge decided at a known phase: what every view shows of them.
TEST_F(CodexHubTest, TheConnectionCheckCountsWhatTheMergeDecided)
{
    connect();
    const auto check = [&] { return fakes.store().localAgentConnections()->agentConnectionCheck(); };
    // Eight conversations are followed, but the desktop app has not reported on any of them yet.
    EXPECT_TRUE(check().contains(u"; watched=8; fresh=0;"_s)) << check().toStdString();
    stream(12, "active", "inProgress", 1);
    ASSERT_TRUE(runtimePhase(12, SessionPhase::running));
    const QHash<QString, LiveTaskDetail>& decided = fakes.store().sessionSources()->liveTasksByID();
    // The runtime phase comes first and the merge decides later, so this is waited for separately.
    // `decided` is a reference and shows the new value at each poll.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return decided.value(sessionID(12)).phase == SessionPhase::running; }, 5000));
    EXPECT_TRUE(check().contains(u"; watched=8; fresh=1;"_s)) << check().toStdString();
}

TEST_F(CodexHubTest, ARunningLogIsFollowedAheadOfRecentOnesAnEndedOneIsNot)
{
    // Written before connect(), so the state of both logs is there to be read first: 1 has an open
    // turn, while the turn of 2 ended 15 seconds ago.
    appendLog(1, logEvent("task_started", unixNow() - 5));
    appendLog(2, logEvent("task_started", unixNow() - 20));
    appendLog(2, logEvent("task_complete", unixNow() - 15));
    connect({1, 2});
    // The newest is selected after the read.
    QStringList expected{sessionID(12), sessionID(1)};
    // The selected 12 and the running 1 leave six places, for 11 down to 6. Session 2 gets none,
    // since an ended log gives no priority over newer sessions.
    for (int n = 11; n > 5; --n)
        expected.append(sessionID(n));
    EXPECT_TRUE(QTest::qWaitFor([&] { return live().codexRuntimeIDs() == expected; }, 5000))
        << live().codexRuntimeIDs().join(u' ').toStdString();
}

TEST_F(CodexHubTest, ALogWriteDuringARunningTurnReArmsWhenTheTurnEnds)
{
    const double started = unixNow() - 10;
    appendLog(12, logEvent("task_started", started));
    connect({12});
    // The log as it stands is read before the desktop streams anything: the write below is then
    // one seen while the turn runs, not part of a first read that comes late.
    ASSERT_TRUE(activityShownSince(12, started));
    // Conversation 11 goes through the same phases without a log write and serves as the
    // comparison.
    stream(11, "active", "inProgress", 1);
    stream(12, "active", "inProgress", 1);
    ASSERT_TRUE(runtimePhase(11, SessionPhase::running));
    ASSERT_TRUE(runtimePhase(12, SessionPhase::running));

    // Only 12's log is written while the desktop shows both running.
    const double written = unixNow();
    // The event is newer than the start of the turn, so waiting for its time shows that this very
    // line was processed.
    appendLog(12, logEvent("item_completed", written));
    ASSERT_TRUE(activityShownSince(12, written));
    StoreOverFakes::settle();

    // 11 ends first, so a discovery for it would arrive ahead of the one expected for 12.
    stream(11, "idle", "completed", 2);
    stream(12, "idle", "completed", 2);
    ASSERT_TRUE(runtimePhase(12, SessionPhase::turnEnded));
    // Re-arming shows as a new owner discovery for the conversation; heartbeats to the known owner
    // are skipped.
    EXPECT_EQ(nextDiscovery(3), uuid(12));
    EXPECT_FALSE(nextDiscovery(1)) << "11 ended without a log write: not re-armed";
}

TEST_F(CodexHubTest, TwoRecoveriesWithinFiveSecondsReconnectOnce)
{
    connect();
    live().recoverCodexRuntime();
    EXPECT_EQ(live().codexRuntimeHealth(), CodexRuntimeHealth::connecting);
    // The recovery drops the old connection, so the hub has to accept a new one and repeat the
    // handshake.
    EXPECT_TRUE(client->closedByPeer());
    client = hubscript::handshake(*hub, clientID);
    ASSERT_TRUE(client);
    // Well within five seconds of the first.
    live().recoverCodexRuntime();
    // The second recovery must neither close the new connection nor open another beside it; both
    // are given a short time to happen.
    EXPECT_FALSE(client->closedByPeer(1));
    EXPECT_FALSE(hub->accept(0.2));
}

// The issue a lost connection reports is announced, and so is its end when observing stops.
TEST_F(CodexHubTest, ALostConnectionsIssueIsAnnouncedUntilObservingStops)
{
    connect();
    ASSERT_FALSE(live().codexRuntimeIssue());
    QSignalSpy issues(&live(), &CodexLiveActivity::codexRuntimeIssueChanged);
    // The hub's side ends the connection, as if the desktop app had gone away.
    client->close();
    ASSERT_TRUE(issues.wait(10000));
    EXPECT_TRUE(live().codexRuntimeIssue());

    live().stopCodexActivity();
    // One signal for the issue appearing and one for it being cleared by the stop.
    EXPECT_EQ(issues.count(), 2);
    EXPECT_FALSE(live().codexRuntimeIssue());
}

TEST_F(CodexHubTest, ARelativeCodexHomeMeansTheOneInTheHomeFolder)
{
    // The directory must exist before the hub can place its socket in it.
    std::filesystem::create_directories(home.file(".codex"));
    // Replaces the hub at the fixture's Codex home, so a client that connects here must have
    // resolved the path to the home folder.
    hub.emplace(home.file(".codex"));
    fakes.services().environment[u"CODEX_HOME"_s] = u"relative/codex"_s;
    script({thread(1)});
    start();
    read();
    ASSERT_TRUE(codex().codexIsConnected());
    // The handshake succeeds only if the client found this socket, so the relative setting was not
    // used as a path.
    EXPECT_TRUE(hubscript::handshake(*hub, clientID));
}

} // namespace
} // namespace ferrolune::test::codexLiveActivityTest
