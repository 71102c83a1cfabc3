/*
 * Checks what the detail pane of one session shows and which of its buttons work. Most tests
 * change the fake store's next state and rebuild a SessionDetail from it through detail(), so a
 * value depends on the state at that moment and an older one does not follow later changes. The
 * last test goes through SessionDetailModel instead and looks at the calls that reach the store.
 */
#include "app/workbench/SessionDetail.h"

#include "WorkbenchFixture.h"
#include "app/workbench/SessionDetailModel.h"
#include "tests/core/model/SharedLanguage.h"

namespace ferrolune::test::sessionDetailTest {
namespace {

using namespace Qt::StringLiterals;

const QString codexID = u"codex-live:0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"_s;

class SessionDetailTest : public WorkbenchTest
{
protected:
    // The detail at the phase the store decided for the session.
    SessionDetail detail(AgentSession session, SessionPhase phase = SessionPhase::turnEnded) const
    {
        // The session is passed by value, so setting the phase leaves the caller's copy alone. It
        // has to happen before make() and factsOf(), which both get the session with this phase.
        session.phase = phase;
        return SessionDetail::make(store->state(), session, store->factsOf(session));
    }
    // The id is fixed, so a test can recognise the record in existingRecordID. The link to a
    // session is made through sourceSessionIDs alone.
    static ContinuityRecord record(const QString& sessionID, ContinuityRecord::State state)
    {
        ContinuityRecord made;
        made.id = u"record"_s;
        made.sourceSessionIDs = {sessionID};
        made.state = state;
        return made;
    }
};

// A Codex conversation: read its content, then save, then continue the record.
TEST_F(SessionDetailTest, ProgressButtonFollowsTheCodexConversation)
{
    // The steps build on one another: the same session and facts stay in place while one condition
    // after another is added, so their order matters.
    const AgentSession codex = makeSession(codexID, AgentProvider::codex);
    store->next.detail.facts[codexID].canReadHistory = true;
    store->next.detail.codexConnectionEnabled = true;
    SessionDetail shown = detail(codex);
    EXPECT_EQ(shown.progress.label, u"读取进度"_s);
    EXPECT_TRUE(shown.progress.enabled);
    EXPECT_EQ(shown.progressHint, u"先读取内容，再记进度"_s);

    // While this session's history is loading, the button is disabled and the hint goes away, even
    // though canReadHistory is still true.
    store->next.detail.historyLoadingSessionID = codexID;
    shown = detail(codex);
    EXPECT_EQ(shown.progress.label, u"正在读取"_s);
    EXPECT_FALSE(shown.progress.enabled);
    EXPECT_TRUE(shown.progressHint.isEmpty());

    // The loading mark is cleared first, since it would otherwise keep the button at 正在读取.
    store->next.detail.historyLoadingSessionID.reset();
    store->next.detail.facts[codexID].canSaveProgress = true;
    shown = detail(codex);
    EXPECT_EQ(shown.progress.label, u"记下进度"_s);
    EXPECT_EQ(shown.progressKind, SessionDetail::Progress::save);

    store->next.detail.facts[codexID].historyError = u"读取失败"_s;
    EXPECT_EQ(detail(codex).readError, u"读取失败"_s);
    // An active record for the session outranks saving: the button continues it, and the read
    // error, still set in the facts, is no longer shown.
    store->next.detail.visibleRecords = {record(codexID, ContinuityRecord::State::active)};
    shown = detail(codex);
    EXPECT_EQ(shown.progress.label, u"接着做"_s);
    EXPECT_EQ(shown.existingRecordID, u"record"_s);
    EXPECT_TRUE(shown.readError.isEmpty());
}

TEST_F(SessionDetailTest, ProgressHintSaysWhatIsMissing)
{
    const AgentSession codex = makeSession(codexID, AgentProvider::codex);
    // Both the feature and the connection are missing here. The hint names the feature first, and
    // the connection only once the feature is back.
    store->next.settings.enabledFeatures.erase(LuneFeature::popout);
    EXPECT_EQ(detail(codex).progressHint, u"在功能设置中启用独立对话后，可读取内容。"_s);
    EXPECT_FALSE(detail(codex).progress.enabled);
    store->next.settings.enabledFeatures.insert(LuneFeature::popout);
    EXPECT_EQ(detail(codex).progressHint, u"连接 Codex 后可记进度"_s);
}

TEST_F(SessionDetailTest, CompletedRecordDoesNotContinue)
{
    const AgentSession claude = makeSession(u"claude-a"_s);
    // Only the state differs from a record that could be continued. A completed one is passed
    // over, so the button offers to save anew and no record id is given.
    store->next.detail.visibleRecords = {record(claude.id, ContinuityRecord::State::completed)};
    EXPECT_EQ(detail(claude).progress.label, u"记下进度"_s);
    EXPECT_FALSE(detail(claude).existingRecordID);
}

TEST_F(SessionDetailTest, StorageErrorDisablesSavingWithoutAThread)
{
    // The label stays as it was; the storage error only disables the button and explains itself in
    // the help text.
    store->next.detail.storageError = u"broken"_s;
    const SessionDetail shown = detail(makeSession(u"claude-a"_s));
    EXPECT_EQ(shown.progress.label, u"记下进度"_s);
    EXPECT_FALSE(shown.progress.enabled);
    EXPECT_EQ(shown.progress.help, u"本地记录暂时无法保存"_s);
}

TEST_F(SessionDetailTest, HarnessSessionShowsDetailHintAndCopy)
{
    AgentSession harness = makeSession(u"dsh-a"_s, AgentProvider::deepSeekHarness);
    // A title of nothing but white space leaves nothing to copy, so the button keeps its label but
    // is disabled.
    harness.title = u"  \n"_s;
    SessionDetail shown = detail(harness);
    EXPECT_EQ(shown.open.label, u"打开 dsh"_s);
    EXPECT_TRUE(shown.open.prominent);
    EXPECT_FALSE(shown.sourceDetail.isEmpty());
    EXPECT_EQ(shown.signInHint, u"若网页要求登录，请重新打开 dsh 终端显示的地址。"_s);
    EXPECT_EQ(shown.copyTitle.label, u"复制标题"_s);
    EXPECT_FALSE(shown.copyTitle.enabled);

    // For an example the copy button loses its label altogether, rather than being shown disabled,
    // and the sign-in hint goes as well.
    harness.isDemo = true;
    shown = detail(harness);
    EXPECT_TRUE(shown.copyTitle.label.isEmpty());
    EXPECT_TRUE(shown.signInHint.isEmpty());
}

TEST_F(SessionDetailTest, DemoSessionHasNoSourceToOpen)
{
    AgentSession demo = makeSession(u"demo"_s, AgentProvider::codex);
    demo.isDemo = true;
    // The summary comes back character for character, and an example's gets no 上次记录 prefix.
    demo.summary = u"<i>plain</i>"_s;
    const SessionDetail shown = detail(demo);
    EXPECT_EQ(shown.summary, u"<i>plain</i>"_s);
    EXPECT_TRUE(shown.activity.isEmpty());
    EXPECT_EQ(shown.open.label, u"示例没有原始来源"_s);
    EXPECT_FALSE(shown.open.enabled);
    EXPECT_FALSE(shown.open.prominent);
    EXPECT_EQ(shown.sourceDetail, u"示例仅展示界面，不会打开真实对话。"_s);
}

TEST_F(SessionDetailTest, AvailableCodexActionKeepsItsDetailAsHelp)
{
    AgentSession codex = makeSession(codexID, AgentProvider::codex);
    codex.summary = u"did things"_s;
    // With a live task the stored summary is marked as an earlier record, and the activity line
    // takes the task's evidence text.
    store->next.sessions.liveTasks.insert(codexID, taskAt(store->clock));
    SessionDetail shown = detail(codex, SessionPhase::running);
    EXPECT_EQ(shown.summary, u"上次记录：did things"_s);
    EXPECT_EQ(shown.activity, u"evidence"_s);
    EXPECT_TRUE(shown.activityTooltip.startsWith(u"检查于 "_s));
    EXPECT_TRUE(shown.open.enabled);
    EXPECT_FALSE(shown.open.help.isEmpty());
    EXPECT_TRUE(shown.sourceDetail.isEmpty());
    // The same live task is still there, but an unknown phase replaces its evidence with a line
    // saying that activity is unconfirmed.
    EXPECT_EQ(detail(codex, SessionPhase::unknown).activity, u"近期活动尚未确认"_s);

    store->next.detail.sourceIsOpening = true;
    EXPECT_FALSE(detail(codex).open.enabled);
}

TEST_F(SessionDetailTest, ModelLineTimeOnlyAfter1970)
{
    const AgentSession claude = makeSession(u"claude-a"_s);
    LiveTaskDetail task;
    task.id = claude.id;
    task.model = u"gpt-5"_s;
    // Instants count from a reference date, so this value is the start of 1970 exactly. It counts
    // as no time: the model is named, but without when it was reported.
    task.modelReportedAt = -unixEpochToReferenceSeconds;
    store->next.sessions.liveTasks.insert(claude.id, task);
    SessionDetail shown = detail(claude);
    EXPECT_EQ(shown.model, u"最近一轮模型：gpt-5"_s);
    EXPECT_TRUE(shown.modelTime.isEmpty());
    {
        // English joins its label with its own colon, not the full-width one.
        const SharedLanguage english(LuneLanguage::english);
        EXPECT_EQ(detail(claude).model, u"Latest turn's model: gpt-5"_s);
    }
    // Outside the block the texts are Chinese again, as the 记录 ending shows, and a present-day
    // time is now shown.
    store->next.sessions.liveTasks[claude.id].modelReportedAt = store->clock;
    EXPECT_TRUE(detail(claude).modelTime.endsWith(u" 记录"_s));
}

TEST_F(SessionDetailTest, ControlsCallTheStore)
{
    // The session must be in the store's state, as the model is given only its id.
    store->next.sessions.sessions = {makeSession(u"claude-a"_s)};
    SessionDetailModel model;
    model.setStore(store.get());
    model.setSessionID(u"claude-a"_s);
    // Without a record for this session, progress() saves rather than continues, hence
    // saveForLater in the calls below.
    model.progress();
    model.popout();
    model.open(); // unavailable for this agent: nothing is called
    EXPECT_EQ(store->calls, (QList<WorkbenchCall>{{WorkbenchIntent::saveForLater, {u"claude-a"_s}},
                                                  {WorkbenchIntent::openPopout, {u"claude-a"_s}}}));
}

} // namespace
} // namespace ferrolune::test::sessionDetailTest
