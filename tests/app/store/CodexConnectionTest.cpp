/*
 * Exercises the store's Codex connection through start, wake, refresh, failure, disconnect and
 * quit, and judges it by the requests a fake app-server received, the published status and the
 * archive left in the cache file. A test that needs earlier content writes the cache and scripts
 * the answers before start(), because the start loads the cache and may read at once. Later
 * answers are likewise scripted before the read that is to receive them. Retry delays and the quit
 * limit run on a fake clock that the test advances, while processes and file writes take real
 * time, so clock advances alternate with event loop waits.
 */
#include "core/localization/LuneL.h"
#include "tests/app/store/CodexStoreFixture.h"

#include <QFile>
#include <QThread>
#include <atomic>
#include <filesystem>

namespace ferrolune::test::codexConnectionTest {
namespace {

using namespace Qt::StringLiterals;
using Role = ConversationMessage::Role;

class CodexConnectionTest : public CodexStoreFixture
{
protected:
    // An enabled cache of this account holding sessions 1 and 2 with history entries.
    CodexConnectionArchive enabledCache(std::optional<QString> key = accountKey())
    {
        CodexConnectionArchive archive;
        archive.enabled = true;
        // A nullopt key makes an archive whose account is unknown, which a read must treat like a
        // foreign one.
        archive.accountKey = std::move(key);
        archive.lastReadAt = 700000000;
        // The reply of 600 characters is longer than a summary may be, so the cut to 500 shows,
        // and the question after it shows that a later user message does not become the summary.
        // Session 2 has no reply to take a summary from.
        archive.sessions = {cachedSession(1, {message(Role::user, u"question"_s),
                                              message(Role::assistant, QString(600, u'a')),
                                              message(Role::user, u"follow-up"_s)}),
                            cachedSession(2, {message(Role::user, u"only a question"_s)})};
        // Both sessions get history entries, so a test can see entries being dropped with a
        // session that is no longer listed.
        for (const int index : {1, 2}) {
            archive.historyReadAt.insert(sessionID(index), 700000000);
            archive.historyHasMore.insert(sessionID(index), false);
        }
        // This map is optional as a whole, and a test below relies on telling an absent map from
        // an empty one.
        archive.historySourceUpdatedAt = QMap<QString, Instant>{{sessionID(1), 1}, {sessionID(2), 2}};
        return archive;
    }

    // Returns a copy, so the result does not depend on the list it was found in; nullopt means no
    // session has the id.
    static std::optional<AgentSession> find(const QList<AgentSession>& sessions, const QString& id)
    {
        for (const AgentSession& session : sessions)
            if (session.id == id)
                return session;
        return std::nullopt;
    }
};

TEST_F(CodexConnectionTest, AnEnabledCacheForcesExactlyOneReadAtStart)
{
    writeCache(enabledCache());
    script({thread(1)});
    start();
    EXPECT_EQ(requests("account/read"), 1);
    // Comparing the whole list, not just its last entry, also rules out a second or an unforced
    // refresh of the token history.
    EXPECT_EQ(fakes.tokenHistory->refreshed, QList<bool>{true});
    EXPECT_TRUE(codex().codexIsConnected());
    EXPECT_TRUE(savedCache()->enabled);
}

TEST_F(CodexConnectionTest, ADisabledCacheReadsNothingUntilAsked)
{
    // The answers are ready but no enabled cache was written, so the empty method list below shows
    // that the start did not ask the server for anything.
    script({thread(1)});
    start();
    EXPECT_TRUE(fake.methods().empty());
    EXPECT_EQ(codex().codexConnectionStatus(), LuneL(u"尚未连接"_s));
}

TEST_F(CodexConnectionTest, WakeForcesOneRead)
{
    writeCache(enabledCache());
    script({thread(1)});
    start();
    ObservationLifecycle& observation = *fakes.store().observationLifecycle();
    observation.handleSystemSleep();
    observation.handleSystemWake();
    ASSERT_TRUE(waitIdle());
    // One read belongs to the start and one to the wake; the sleep adds none.
    EXPECT_EQ(requests("account/read"), 2);
    EXPECT_EQ(fakes.tokenHistory->refreshed.last(), true);
}

TEST_F(CodexConnectionTest, ASecondRefreshWhileReadingReturnsAtOnce)
{
    start();
    script({thread(1)});
    // The half second delay keeps the first read running while the second refresh is requested.
    Json slow = {{"answers", {{"account/read", {{{"delay", 0.5}, {"result", {{"account", nullptr}}}}}}}}};
    fake.write(slow);
    codex().refreshCodex(true);
    // Taken after the first refresh has begun, so an equal value afterwards means the second call
    // did not begin a new read.
    const qint64 generation = codex().generation();
    codex().refreshCodex(true);
    EXPECT_EQ(codex().generation(), generation);
    EXPECT_EQ(codex().codexConnectionStatus(), LuneL(u"正在读取 Codex"_s));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(requests("account/read"), 1);
}

TEST_F(CodexConnectionTest, TheSameAccountKeepsMessagesAndDropsVanishedHistory)
{
    writeCache(enabledCache());
    // Session 1 is cached and listed, session 2 only cached and session 3 only listed, which
    // covers the kept, the dropped and the new case in one read.
    script({thread(1), thread(3)});
    FerroluneStore& store = start();

    const std::optional<CodexConnectionArchive> saved = savedCache();
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->sessions.size(), 2);
    const AgentSession& kept = saved->sessions[0];
    EXPECT_EQ(kept.messages.size(), 3);
    // The summary of a kept session is rebuilt from its assistant message: 600 characters in, the
    // first 500 out.
    EXPECT_EQ(kept.summary, QString(500, u'a'));
    // Session 3 came from the listing alone, so it has no messages and keeps the summary the
    // listing gave it.
    EXPECT_TRUE(saved->sessions[1].messages.isEmpty());
    EXPECT_EQ(saved->sessions[1].summary, u"as listed"_s);
    // The three history maps must lose session 2 together with the session itself, or they would
    // describe content that is gone.
    EXPECT_EQ(saved->historyReadAt.keys(), QStringList{sessionID(1)});
    EXPECT_EQ(saved->historyHasMore.keys(), QStringList{sessionID(1)});
    EXPECT_EQ(saved->historySourceUpdatedAt->keys(), QStringList{sessionID(1)});
    EXPECT_EQ(saved->accountKey, accountKey());

    EXPECT_TRUE(find(store.sessionSources()->sessions(), sessionID(3)));
    EXPECT_FALSE(find(store.sessionSources()->sessions(), sessionID(2)));
}

TEST_F(CodexConnectionTest, ASessionWithoutAnAssistantReplyKeepsItsSummaryAsRead)
{
    writeCache(enabledCache());
    script({thread(2)});
    start();
    const std::optional<CodexConnectionArchive> saved = savedCache();
    ASSERT_EQ(saved->sessions.size(), 1);
    EXPECT_EQ(saved->sessions[0].messages.size(), 1);
    // Its one cached message is a question, so there is no reply to build a summary from and the
    // listed one stays.
    EXPECT_EQ(saved->sessions[0].summary, u"as listed"_s);
}

TEST_F(CodexConnectionTest, AnotherOrUnknownAccountStartsFromAnEmptyArchive)
{
    const QList<std::optional<QString>> cachedKeys{accountKey(u"other@example.com"_s), std::nullopt};
    for (const std::optional<QString>& cachedKey : cachedKeys) {
        // Both rounds get their own data directory and store, so the archive saved in the first
        // round cannot feed the second.
        TemporaryDirectory dataDirectory;
        StoreOverFakes store(QString::fromStdString(dataDirectory.path()));
        store.services().codexExecutable = QString::fromStdString(FakeCodexScript::executable());
        {
            // The seeding cache object ends with this scope, before the store is built over the
            // same file.
            CodexCacheIO cache(QString::fromStdString(dataDirectory.file("codex-connection.json")));
            ASSERT_TRUE(QCoro::waitFor(cache.save(enabledCache(cachedKey), 0)));
        }
        script({thread(1)});
        store.build();
        ASSERT_TRUE(store.waitForCacheLoad());
        // Polls the local store of this round, not the one the fixture owns.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !store.store().codexConnection()->codexIsRefreshing(); }, 10000));
        CodexCacheIO cache(QString::fromStdString(dataDirectory.file("codex-connection.json")));
        const std::optional<CodexConnectionArchive> saved = QCoro::waitFor(cache.load());
        ASSERT_TRUE(saved);
        ASSERT_EQ(saved->sessions.size(), 1);
        // Session 1 is listed again, yet its cached messages must not carry over, because the
        // cached key does not match the account just read.
        EXPECT_TRUE(saved->sessions[0].messages.isEmpty());
        EXPECT_TRUE(saved->historyReadAt.isEmpty());
        // The map is absent rather than empty, as in an archive that has had no history read.
        EXPECT_FALSE(saved->historySourceUpdatedAt);
        EXPECT_EQ(saved->accountKey, accountKey());
    }
}

TEST_F(CodexConnectionTest, AReadWithoutSessionsKeepsThemButReplacesUsage)
{
    CodexConnectionArchive cache = enabledCache();
    UsageSnapshot usage;
    usage.provider = AgentProvider::codex;
    // The label marks the cached usage, so the comparison at the end can tell it from whatever a
    // read stores in its place.
    usage.accountLabel = u"cached quota"_s;
    cache.usage = usage;
    writeCache(cache);
    script({thread(1), thread(3)});
    start();
    // Saved after the start has read with sessions, so it is the state the next read has to leave
    // alone.
    const CodexConnectionArchive first = *savedCache();

    fakes.store().observationLifecycle()->configureObservation(false, true, 60);
    ASSERT_TRUE(waitIdle());
    read();
    const CodexConnectionArchive second = *savedCache();
    EXPECT_EQ(second.sessions, first.sessions);
    EXPECT_EQ(second.historyReadAt, first.historyReadAt);
    // The time of the last read goes with the sessions: a read that leaves them out must not make
    // them look newer.
    EXPECT_EQ(second.lastReadAt, first.lastReadAt);
    EXPECT_NE(second.usage, cache.usage);
    EXPECT_TRUE(codex().codexIsConnected());
}

TEST_F(CodexConnectionTest, RetryableFailuresRetryTwiceThenEndTheConnection)
{
    writeCache(enabledCache());
    // The app-server answers the first read and ends during the second: "disconnected".
    Json answers;
    answers["account/read"] = Json::array({{{"result", {{"account", nullptr}}}}, {{"exit", 1}}});
    answers["thread/list"] = Json::array({{{"result", {{"data", {thread(1)}}}}}});
    fake.write({{"answers", answers}});
    start();
    ASSERT_TRUE(codex().codexIsConnected());
    // From here an account/read ends the server process, so the retries fail in the same way as
    // the read that caused them.
    fake.write({{"answers", {{"account/read", {{{"exit", 1}}}}}}});
    // Sleeps recorded up to now belong to the start and are left out of the retry count below.
    const qsizetype sleepsBefore = fakes.clock->sleeps().size();
    read();
    // The retry must be asleep on the fake clock before time is advanced, otherwise the advance
    // would pass before there is anything to wake.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fakes.clock->sleeps().contains(5); }, 5000));
    // While a retry is still due the connection counts as up and the issue shows only as partly
    // unavailable information.
    EXPECT_TRUE(codex().codexIsConnected());
    EXPECT_EQ(codex().issueCode(), u"disconnected"_s);
    EXPECT_FALSE(savedCache()->usage);
    EXPECT_EQ(codex().codexConnectionStatus(), LuneL(u"已连接 · 部分信息不可用"_s));

    fakes.clock->advance(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fakes.clock->sleeps().contains(10); }, 5000));
    EXPECT_TRUE(codex().codexIsConnected());
    fakes.clock->advance(10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !codex().codexIsConnected(); }, 5000));
    StoreOverFakes::settle();
    EXPECT_FALSE(codex().codexIsConnected());
    QList<double> retries = fakes.clock->sleeps().mid(sleepsBefore);
    // Other sleeps on the same clock are filtered out. The 20 stays in the filter so that a third
    // retry with a doubled delay would show up and fail the comparison with 5 and 10.
    retries.removeIf([](double seconds) { return seconds != 5 && seconds != 10 && seconds != 20; });
    EXPECT_EQ(retries, (QList<double>{5, 10}));
    EXPECT_EQ(codex().codexConnectionStatus(), LuneL(u"连接暂不可用"_s));
    // Giving up ends the connection but leaves the saved session in place.
    EXPECT_EQ(savedCache()->sessions.size(), 1);
}

TEST_F(CodexConnectionTest, ANonRetryableFailureEndsTheConnectionAtOnce)
{
    writeCache(enabledCache());
    Json answers;
    // The first listing is well formed and serves the start; the second has an object where the
    // list of threads belongs, which is reported as invalidResponse.
    answers["thread/list"] =
        Json::array({{{"result", {{"data", {thread(1)}}}}}, {{"result", {{"data", Json::object()}}}}});
    fake.write({{"answers", answers}});
    start();
    ASSERT_TRUE(codex().codexIsConnected());
    const qsizetype sleepsBefore = fakes.clock->sleeps().size();
    read();
    EXPECT_FALSE(codex().codexIsConnected());
    EXPECT_EQ(codex().issueCode(), u"invalidResponse"_s);
    // A retry would begin with a sleep of 5 seconds, so its absence shows that none was scheduled.
    for (const double seconds : fakes.clock->sleeps().mid(sleepsBefore))
        EXPECT_NE(seconds, 5);
    EXPECT_EQ(savedCache()->sessions.size(), 1);
}

TEST_F(CodexConnectionTest, ACacheThatCannotBeWrittenKeepsTheArchive)
{
    writeCache(enabledCache());
    script({thread(1)});
    start();
    const CodexConnectionArchive before = *savedCache();
    const QList<AgentSession> sessionsBefore = codex().archiveSessions();
    const std::string target = data.file("elsewhere.json");
    // The cache path becomes a symbolic link to its own former content: it can still be read, but
    // a save to it is refused.
    std::filesystem::rename(cacheFile().toStdString(), target);
    std::filesystem::create_symlink(target, cacheFile().toStdString());

    script({thread(5)});
    read();
    EXPECT_EQ(codex().issueCode(), u"cacheWriteFailed"_s);
    EXPECT_EQ(codex().codexConnectionError(), LuneL(u"读取到了 Codex，但保存失败；原有内容已保留。"_s));
    EXPECT_FALSE(codex().codexIsConnected());
    // Thread 5 was read successfully, yet the archive in memory must not run ahead of the one on
    // disk.
    EXPECT_EQ(codex().archiveSessions(), sessionsBefore);
}

TEST_F(CodexConnectionTest, AReadFinishingAfterADisconnectIsDropped)
{
    writeCache(enabledCache());
    script({thread(1)});
    start();
    fake.write({{"answers",
                 {{"account/read", {{{"delay", 0.5}, {"result", {{"account", nullptr}}}}}},
                  {"thread/list", {{{"result", {{"data", {thread(7)}}}}}}}}}});
    codex().refreshCodex(true);
    // The read is still waiting for its delayed account answer here, so the disconnect overtakes
    // it.
    codex().disconnectCodex();
    EXPECT_FALSE(codex().codexIsRefreshing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !codex().disconnectSavePending(); }, 5000));
    // The 800 ms outlast the 500 ms delay, giving a late result time to do its damage before the
    // file is examined.
    QTest::qWait(800);
    const std::optional<CodexConnectionArchive> saved = savedCache();
    ASSERT_TRUE(saved);
    EXPECT_FALSE(saved->enabled);
    EXPECT_FALSE(find(saved->sessions, sessionID(7)));
    EXPECT_FALSE(codex().codexIsConnected());
    EXPECT_EQ(codex().codexConnectionStatus(), LuneL(u"已断开 · 显示已保存内容"_s));
}

TEST_F(CodexConnectionTest, QuitAfterDisconnectingFromACorruptCacheLeavesItsBytes)
{
    const std::string bytes = "{ not an archive";
    writeFile(cacheFile().toStdString(), bytes);
    start();
    ASSERT_TRUE(codex().cacheError());
    codex().disconnectCodex();
    // There is nothing to save after a failed load: writing would replace the unreadable bytes
    // with an empty archive.
    EXPECT_FALSE(codex().disconnectSavePending());
    EXPECT_TRUE(QCoro::waitFor(fakes.store().observationLifecycle()->prepareForTerminationAfterSaving(5)));
    EXPECT_EQ(readFile(cacheFile().toStdString()), bytes);
    EXPECT_TRUE(fake.methods().empty());
}

// Starts a quit without waiting for it. The shared pointer is a by-value parameter, so the
// coroutine keeps the result alive even if the test returns early on a failed assertion.
QCoro::Task<void> quitInto(ObservationLifecycle* observation, std::shared_ptr<std::optional<bool>> outcome)
{
    *outcome = co_await observation->prepareForTerminationAfterSaving(5);
}

TEST_F(CodexConnectionTest, ADisconnectStillSavingHoldsQuitForFiveSecondsEachTime)
{
    writeCache(enabledCache());
    script({thread(1)});
    // The hook blocks a cache save for as long as this is true. It is atomic because the save runs
    // off the test's thread, which has to go on to advance the clock meanwhile.
    auto hold = std::make_shared<std::atomic<bool>>(false);
    fakes.services().codexCacheIO = std::make_shared<CodexCacheIO>(cacheFile(), [hold] {
        while (hold->load())
            QThread::msleep(1);
    });
    start();
    ASSERT_TRUE(codex().codexIsConnected());
    // Set only after the start has saved, so the disconnect's save is the one that hangs.
    hold->store(true);
    codex().disconnectCodex();

    ObservationLifecycle* observation = fakes.store().observationLifecycle();
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        auto outcome = std::make_shared<std::optional<bool>>();
        quitInto(observation, outcome);
        // Five seconds are 100 steps of 0.05. The loop gives up at 10, so a quit that does not end
        // fails the assertion instead of hanging the test.
        double waited = 0;
        while (!*outcome && waited < 10) {
            fakes.clock->advance(0.05);
            waited += 0.05;
        }
        ASSERT_TRUE(*outcome);
        EXPECT_FALSE(**outcome);
        // Slightly below 5 because a sum of 0.05 steps is not exact.
        EXPECT_GE(waited, 4.9);
        EXPECT_EQ(codex().issueCode(), u"cacheWritePending"_s);
    }
    hold->store(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !codex().disconnectSavePending(); }, 5000));
    // With the save finished, the same call now allows the quit.
    EXPECT_TRUE(QCoro::waitFor(observation->prepareForTerminationAfterSaving(5)));
    EXPECT_FALSE(savedCache()->enabled);
}

} // namespace
} // namespace ferrolune::test::codexConnectionTest
