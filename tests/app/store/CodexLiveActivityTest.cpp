#include "core/localization/LuneL.h"
#include "tests/app/store/CodexStoreFixture.h"

#include <QSignalSpy>
#include <cstdlib>
#include <filesystem>

namespace ferrolune::test {
namespace {

using namespace Qt::StringLiterals;

// Records what the store configures and hands the test its report callback.
struct WatcherProbe
{
    StoreServices::ActivityCallback callback;
    QList<QHash<QString, QString>> configured;
    int stops = 0;
};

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
        ASSERT_TRUE(probe->callback);
    }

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
    const QUuid generation = live().activityGeneration();
    read();
    EXPECT_EQ(live().activityGeneration(), generation);
    EXPECT_EQ(probe->configured.size(), 2);
    EXPECT_EQ(probe->stops, 0);
    // No desktop client without the default watcher: nothing to follow.
    EXPECT_TRUE(live().codexRuntimeIDs().isEmpty());
}

TEST_F(CodexLiveActivityTest, AReportQueuedBeforeAStopChangesNothing)
{
    connect({thread(1)});
    probe->callback({{sessionID(1), snapshot(SessionPhase::running, fakes.clock->now())}});
    live().stopCodexActivity();
    StoreOverFakes::settle();
    EXPECT_TRUE(live().codexActivities().isEmpty());
    EXPECT_EQ(probe->stops, 1);
    EXPECT_EQ(live().codexRuntimeStatusLabel(), LuneL(u"实时状态：尚未就绪"_s));
}

TEST_F(CodexLiveActivityTest, PublishingFusesArchiveSessionsAndGatesUnchangedLooks)
{
    connect({thread(1)});
    QSignalSpy changes(&live(), &CodexLiveActivity::codexActivitiesChanged);
    const Instant now = fakes.clock->now();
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

    probe->callback({{sessionID(1), snapshot(SessionPhase::running, now + 1)}});
    StoreOverFakes::settle();
    EXPECT_EQ(changes.size(), 1);

    probe->callback({{sessionID(1), snapshot(SessionPhase::waitingForUser, now + 2)}});
    StoreOverFakes::settle();
    EXPECT_EQ(changes.size(), 2);
}

TEST_F(CodexLiveActivityTest, ReportsWhileDisconnectedAreDropped)
{
    connect({thread(1)});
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
    live().recoverCodexRuntime();
    ASSERT_TRUE(waitIdle());
    live().recoverCodexRuntime();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(requests("account/read"), reads + 1);
    fakes.clock->advance(5);
    live().recoverCodexRuntime();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(requests("account/read"), reads + 2);
}

TEST_F(CodexLiveActivityTest, TheCodexHomeIsAnAbsoluteSettingOrTheHomeFolder)
{
    const QList<std::pair<QString, QString>> cases{{u"/somewhere/codex"_s, u"/somewhere/codex"_s},
                                                   {u"/a/../b"_s, u"/a/../b"_s},
                                                   {u"relative/codex"_s, u"/home/someone/.codex"_s},
                                                   {QString(), u"/home/someone/.codex"_s}};
    for (const auto& [setting, expected] : cases) {
        TemporaryDirectory dataDirectory;
        StoreOverFakes store(QString::fromStdString(dataDirectory.path()));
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
        fakes.services().codexExecutable.reset();
    }

    ~CodexDefaultObserversTest() override
    {
        fakes.release();
        if (m_home)
            ::setenv("HOME", m_home->c_str(), 1);
    }

    CodexLiveActivity& live() { return *fakes.store().codexLiveActivity(); }

private:
    std::optional<std::string> m_home;
};

TEST_F(CodexDefaultObserversTest, TheNewestEightArchiveSessionsAreFollowedAndTheSelectedFirst)
{
    std::vector<Json> threads;
    for (int index = 1; index <= 12; ++index)
        threads.push_back(thread(index, 1700000000 + index));
    script(threads);
    start();
    read();
    ASSERT_TRUE(codex().codexIsConnected());
    QStringList newest;
    for (int index = 12; index > 4; --index)
        newest.append(sessionID(index));
    EXPECT_EQ(live().codexRuntimeIDs(), newest);

    SessionSources& sources = *fakes.store().sessionSources();
    sources.setSelectedSessionID(sessionID(1));
    live().updateCodexRuntimeSelection({});
    EXPECT_EQ(live().codexRuntimeIDs().first(), sessionID(1));
    EXPECT_EQ(live().codexRuntimeIDs().size(), 8);

    sources.setSelectedSessionID(u"claude:elsewhere"_s);
    live().updateCodexRuntimeSelection({});
    EXPECT_EQ(live().codexRuntimeIDs(), newest);

    // Linux has no desktop app: the client finds no socket.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return live().codexRuntimeHealth() == CodexRuntimeHealth::unavailable; }, 10000));
    EXPECT_EQ(live().codexRuntimeStatusLabel(), LuneL(u"实时状态：等待 Codex 桌面服务"_s));
    EXPECT_FALSE(live().codexRuntimeNeedsAttention());
}

} // namespace
} // namespace ferrolune::test
