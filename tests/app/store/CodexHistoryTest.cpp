/*
 * Exercises reading the history of single Codex conversations: which sessions may be read, how a
 * result enters the archive, and what sleep, a changed account, a failure or a quit does to a
 * running read. The tests connect first, since history is refused without a connected account,
 * then script a new set of answers and start a history read through CodexHistory. Results are
 * checked in the archive held by the connection, in the saved cache and in whether progress may be
 * saved. Reads are asynchronous, so a test waits until the store is idle before it looks at them.
 */
#include "core/localization/LuneL.h"
#include "tests/app/store/CodexStoreFixture.h"
#include "testsupport/Processes.h"

namespace ferrolune::test::codexHistoryTest {
namespace {

using namespace Qt::StringLiterals;

class CodexHistoryTest : public CodexStoreFixture
{
protected:
    CodexHistory& history() { return *fakes.store().codexHistory(); }

    // A completed turn with a single reply, whose text becomes the summary of the session it is
    // read into.
    static Json turn(const std::string& id, const std::string& text)
    {
        return {{"id", id},
                {"completedAt", 100},
                {"items", {{{"type", "agentMessage"}, {"id", "a"}, {"text", text}}}}};
    }

    // One account listing threads 1 and 2 (updated at `updatedAt`), whose history is `turns`.
    void scriptHistory(Json turns, double updatedAt = 1700000000,
                       const std::string& address = "someone@example.com", Json turnsStep = Json())
    {
        // A turnsStep that is not null replaces the whole answer to thread/turns/list, for an
        // error or a delay, and `turns` is then ignored.
        Json answers;
        answers["account/read"] =
            Json::array({{{"result", {{"account", {{"type", "chatgpt"}, {"email", address}}}}}}});
        answers["thread/list"] =
            Json::array({{{"result", {{"data", {thread(1, updatedAt), thread(2, updatedAt)}}}}}});
        // The listing and thread/read give the same time, so a history read with these answers
        // counts as current until a later script raises updatedAt.
        answers["thread/read"] = Json::array({{{"result", {{"thread", {{"updatedAt", updatedAt}}}}}}});
        answers["thread/turns/list"] =
            Json::array({turnsStep.is_null() ? Json{{"result", {{"data", std::move(turns)}}}} : turnsStep});
        fake.write({{"answers", answers}});
    }

    // The start reads nothing without an enabled cache, so the explicit read is what connects.
    void connect()
    {
        scriptHistory({turn("t1", "the answer")});
        start();
        read();
        ASSERT_TRUE(codex().codexIsConnected());
    }

    void readHistory(const QString& id)
    {
        history().loadCodexHistory(id);
        // The session is marked as loading before any answer arrives. A failed assertion in this
        // helper leaves only the helper, not the calling test.
        ASSERT_EQ(history().codexHistoryLoadingSessionID(), id);
        ASSERT_TRUE(waitIdle());
    }

    // Looks in the connection's archive rather than in the published sessions, since that is where
    // history is stored.
    std::optional<AgentSession> archived(const QString& id)
    {
        for (const AgentSession& session : codex().archiveSessions())
            if (session.id == id)
                return session;
        return std::nullopt;
    }
};

TEST_F(CodexHistoryTest, OnlyListedLiveSessionsOfAnEnabledAccountAreRead)
{
    start();
    EXPECT_FALSE(history().canReadHistory(sessionID(1)));
    connect();
    EXPECT_TRUE(history().canReadHistory(sessionID(1)));
    // The three refused ids differ in one respect each: a session that is not listed, the live
    // prefix without a valid uuid, and a valid uuid with another prefix.
    EXPECT_FALSE(history().canReadHistory(sessionID(3)));
    EXPECT_FALSE(history().canReadHistory(u"codex-live:not-a-uuid"_s));
    EXPECT_FALSE(history().canReadHistory(u"claude:"_s + QString::fromStdString(uuid(1))));

    ObservationLifecycle& observation = *fakes.store().observationLifecycle();
    observation.configureHistoryAccess(false);
    EXPECT_FALSE(history().canReadHistory(sessionID(1)));
    observation.configureHistoryAccess(true);

    observation.handleSystemSleep();
    EXPECT_FALSE(history().canReadHistory(sessionID(1)));
    observation.handleSystemWake();
    EXPECT_FALSE(history().canReadHistory(sessionID(1))) << "the wake read is running";
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(history().canReadHistory(sessionID(1)));

    codex().disconnectCodex();
    EXPECT_FALSE(history().canReadHistory(sessionID(1)));
    // Asking despite the refusal must not leave the session marked as loading.
    history().loadCodexHistory(sessionID(1));
    EXPECT_FALSE(history().codexHistoryLoadingSessionID());
}

TEST_F(CodexHistoryTest, AReadIsKeptUntilTheConversationMovesOn)
{
    connect();
    const int overviewReads = requests("account/read");
    readHistory(sessionID(1));
    // A history read asks for the account again, which is how a change of account is noticed
    // before content is stored.
    EXPECT_GT(requests("account/read"), overviewReads);
    const std::optional<AgentSession> session = archived(sessionID(1));
    ASSERT_TRUE(session);
    ASSERT_EQ(session->messages.size(), 1);
    EXPECT_EQ(session->summary, u"the answer"_s);
    EXPECT_TRUE(history().codexHistoryReadAt(sessionID(1)));
    EXPECT_TRUE(history().codexCanSaveProgress(sessionID(1)));
    // Session 2 is listed as well, but its content has not been read, so there is no progress to
    // save.
    EXPECT_FALSE(history().codexCanSaveProgress(sessionID(2)));
    const std::optional<CodexConnectionArchive> saved = savedCache();
    ASSERT_TRUE(saved && saved->historySourceUpdatedAt);
    EXPECT_TRUE(saved->historySourceUpdatedAt->contains(sessionID(1)));
    // The default of true makes a missing entry fail here as well as a wrong one.
    EXPECT_EQ(saved->historyHasMore.value(sessionID(1), true), false);
    EXPECT_TRUE(codex().codexIsConnected());

    // The conversation is now 500 seconds newer than the history that was read.
    scriptHistory({turn("t1", "the answer")}, 1700000500);
    codex().stopReads();
    read();
    EXPECT_FALSE(history().codexCanSaveProgress(sessionID(1)));
    // The older messages stay visible although they no longer qualify for saving progress.
    EXPECT_EQ(archived(sessionID(1))->messages.size(), 1);
}

TEST_F(CodexHistoryTest, AConversationWithoutARepliesSaysSo)
{
    connect();
    // A completed turn without items: the read succeeds but finds no reply.
    scriptHistory(Json::array({{{"id", "t1"}, {"completedAt", 100}, {"items", Json::array()}}}));
    readHistory(sessionID(2));
    // The fixed text takes the place of the summary, so the session does not look unread; it must
    // not count as progress either.
    EXPECT_EQ(archived(sessionID(2))->summary, LuneL(u"已读取对话，尚无 AI 回复。"_s));
    EXPECT_FALSE(history().codexCanSaveProgress(sessionID(2)));
}

TEST_F(CodexHistoryTest, AFailedReadKeepsEarlierMessages)
{
    connect();
    readHistory(sessionID(1));
    // The account and the listing still answer and just the turns fail, so the failure concerns
    // this one session.
    scriptHistory({}, 1700000000, "someone@example.com", {{"error", {{"code", 1}}}});
    readHistory(sessionID(1));
    EXPECT_TRUE(history().codexHistoryErrors().contains(sessionID(1)));
    EXPECT_TRUE(history().codexHistoryError());
    EXPECT_EQ(archived(sessionID(1))->messages.size(), 1);
    // The messages are kept for display, but after a failed read they can no longer be taken as
    // current.
    EXPECT_FALSE(history().codexCanSaveProgress(sessionID(1)));
    EXPECT_TRUE(codex().codexIsConnected());

    // A later successful read clears the error and allows saving progress again.
    scriptHistory({turn("t1", "again")});
    readHistory(sessionID(1));
    EXPECT_FALSE(history().codexHistoryErrors().contains(sessionID(1)));
    EXPECT_TRUE(history().codexCanSaveProgress(sessionID(1)));
}

TEST_F(CodexHistoryTest, AnotherAccountEmptiesTheArchive)
{
    connect();
    // The same threads under another address, so nothing but the account tells the two apart.
    scriptHistory({turn("t1", "x")}, 1700000000, "other@example.com");
    history().loadCodexHistory(sessionID(1));
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(codex().codexIsConnected());
    EXPECT_EQ(codex().codexConnectionError(), LuneL(u"Codex 账户已变化，请重新连接后读取。"_s));
    // Sessions and usage belonged to the previous account and must not be shown under the new one,
    // hence the emptied archive on disk too.
    EXPECT_TRUE(codex().archiveSessions().isEmpty());
    EXPECT_FALSE(history().codexHistoryLoadingSessionID());
    EXPECT_TRUE(fakes.store().sessionSources()->usage().isEmpty());
    const std::optional<CodexConnectionArchive> saved = savedCache();
    ASSERT_TRUE(saved);
    EXPECT_FALSE(saved->enabled);
    EXPECT_TRUE(saved->sessions.isEmpty());
    EXPECT_NE(saved->accountKey, accountKey());
}

TEST_F(CodexHistoryTest, SleepOrHistoryAccessOffAbandonARunningRead)
{
    connect();
    for (const bool sleep : {true, false}) {
        SCOPED_TRACE(sleep);
        // The 30 second delay outlasts the test, so the read can end only by being abandoned.
        scriptHistory({}, 1700000000, "someone@example.com",
                      {{"delay", 30}, {"result", {{"data", {turn("t9", "late")}}}}});
        history().loadCodexHistory(sessionID(2));
        ASSERT_TRUE(history().codexHistoryLoadingSessionID());
        // Waits until the request for the turns has reached the server, so the read is interrupted
        // midway and not before it began.
        ASSERT_TRUE(QTest::qWaitFor([&] { return requests("thread/turns/list") > 0; }, 10000));
        ObservationLifecycle& observation = *fakes.store().observationLifecycle();
        if (sleep)
            observation.handleSystemSleep();
        else
            observation.configureHistoryAccess(false);
        // Checked without returning to the event loop: the read is given up within the call
        // itself.
        EXPECT_FALSE(history().codexHistoryLoadingSessionID());
        EXPECT_FALSE(codex().codexIsRefreshing());
        QTest::qWait(300);
        EXPECT_TRUE(archived(sessionID(2))->messages.isEmpty());
        // Undone so that the next round, or the end of the test, starts from a store that may
        // read; the wake also triggers a read, which is waited for.
        if (sleep)
            observation.handleSystemWake();
        else
            observation.configureHistoryAccess(true);
        ASSERT_TRUE(waitIdle());
        fake.write({});
    }
}

TEST_F(CodexHistoryTest, QuittingEndsARunningReadsClient)
{
    connect();
    scriptHistory({}, 1700000000, "someone@example.com",
                  {{"delay", 30}, {"result", {{"data", Json::array()}}}});
    history().loadCodexHistory(sessionID(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests("thread/turns/list") > 0; }, 10000));
    // The newest start entry belongs to the client of the running history read.
    const pid_t child = fake.starts().back()["pid"].get<pid_t>();
    fakes.store().observationLifecycle()->prepareForTermination();
    EXPECT_FALSE(history().codexHistoryLoadingSessionID());
    // The server would hold its answer for 30 seconds, so a process gone within 5 was ended by the
    // quit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return processGone(child); }, 5000));
}

TEST_F(CodexHistoryTest, ProgressOfACodexSessionIsSavedOnlyOnceItsContentWasRead)
{
    connect();
    ContinuityRecords& records = *fakes.store().continuityRecords();
    ObservationLifecycle& observation = *fakes.store().observationLifecycle();
    // This copy predates any history read and is passed unchanged to each save below.
    const std::optional<AgentSession> session = archived(sessionID(1));
    ASSERT_TRUE(session);
    const auto toast = [&] { return fakes.store().toast().value_or(QString()); };

    // With history access off the user is told to enable it, and no read is started on their
    // behalf.
    observation.configureHistoryAccess(false);
    records.saveForLater(*session);
    EXPECT_EQ(toast(), LuneL(u"请先启用独立对话，再读取内容并记下进度"_s));
    EXPECT_FALSE(history().codexHistoryLoadingSessionID());

    observation.configureHistoryAccess(true);
    records.saveForLater(*session);
    EXPECT_EQ(toast(), LuneL(u"请先读取对话内容，再记下进度"_s));
    EXPECT_EQ(history().codexHistoryLoadingSessionID(), sessionID(1)) << "the save starts the read";
    // A second attempt during the read is refused with another message and does not start a second
    // read.
    records.saveForLater(*session);
    EXPECT_EQ(toast(), LuneL(u"请先连接 Codex，或等待当前读取结束"_s));
    // None of the three refused attempts may leave a record.
    EXPECT_TRUE(records.visibleRecords().isEmpty());

    ASSERT_TRUE(waitIdle());
    records.saveForLater(*session);
    EXPECT_EQ(toast(), LuneL(u"进度已保存到本机"_s));
    ASSERT_EQ(records.visibleRecords().size(), 1);
    // The copy passed in has no such reply, so the text must have been taken from the archive as
    // it is now.
    EXPECT_EQ(records.visibleRecords().first().lastProgress, u"the answer"_s);
}

} // namespace
} // namespace ferrolune::test::codexHistoryTest
