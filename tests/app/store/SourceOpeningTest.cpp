/*
 * Drives the store's source opening through a scripted service, so a test decides what action a
 * session gets, when an opening ends and whether it throws. The fixture and the services its
 * factory makes share one script, which counts the openings and keeps the sessions asked about. A
 * test lists sessions in the store first, then looks up, opens or copies one, and lets an opening
 * in flight end through the script's timer. The outcome is read back from the store as error text,
 * selection, page, toast or clipboard content.
 */
#include "app/store/FerroluneStore.h"
#include "core/navigation/SourceOpenError.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/store/InertServices.h"
#include "testsupport/store/SessionBuilders.h"
#include "testsupport/store/StoreOverFakes.h"

#include <QCoroSignal>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

namespace ferrolune::test::sourceOpeningTest {
namespace {

using namespace Qt::StringLiterals;

// What every opening service of one store shares: the sessions its actions were made from,
// the openings started and how they end. An opening waits until `release` fires.
struct OpeningScript
{
    // With a single shot, one start ends one wait. A repeating timer would go on firing and could
    // end a later opening before its test releases it.
    OpeningScript() { release.setSingleShot(true); }

    QList<AgentSession> asked;
    int opened = 0;
    std::optional<SourceDestination> destination =
        SourceDestination::of(SourceDestination::Kind::codexApplication);
    // Empty means the opening succeeds. It is read after `release` has fired, so it can still be
    // set while an opening waits.
    std::optional<SourceOpenErrorCase> failure;
    QTimer release;
};

class ScriptedOpeningService final : public SourceOpeningServiceInterface
{
public:
    explicit ScriptedOpeningService(std::shared_ptr<OpeningScript> script) : m_script(std::move(script)) {}

    SourceOpenAction action(const AgentSession& session) const override
    {
        // The append works in a const method because constness stops at the shared pointer and
        // does not reach the script behind it.
        m_script->asked.append(session);
        return {session.title, true, u"open"_s, m_script->destination};
    }

    QCoro::Task<void> open(SourceOpenAction) override
    {
        // The coroutine keeps its own reference, so the script and its timer outlive the service
        // if that is destroyed while the opening is suspended. After the wait no member is
        // touched.
        std::shared_ptr<OpeningScript> script = m_script;
        // Counted before the wait, so a test sees an opening as soon as it has started.
        ++script->opened;
        co_await qCoro(&script->release, &QTimer::timeout);
        if (script->failure)
            throw SourceOpenError(*script->failure);
    }

private:
    std::shared_ptr<OpeningScript> m_script;
};

class SourceOpeningTest : public ::testing::Test
{
protected:
    SourceOpeningTest()
    {
        fakes.services().sourceOpeningService = [script = script](std::optional<AgentProvider>) {
            return std::make_unique<ScriptedOpeningService>(script);
        };
        // Borrowed from the services, which own the clipboard. The cast is unchecked and holds as
        // long as the fakes install a RecordingClipboard.
        clipboard = static_cast<RecordingClipboard*>(fakes.services().clipboard.get());
        fakes.build();
    }

    SourceOpening& opening() { return *fakes.store().sourceOpening(); }
    void list(QList<AgentSession> sessions)
    {
        fakes.store().sessionSources()->setSessions(std::move(sessions));
    }

    // Lets the opening in flight end and waits until the store has taken its outcome.
    void finishOpening()
    {
        // The timer fires from the event loop that `ended.wait` runs, so the spy is listening
        // before the opening can end.
        QSignalSpy ended(&opening(), &SourceOpening::sourceIsOpeningChanged);
        script->release.start(0);
        ASSERT_TRUE(ended.wait(5000));
        EXPECT_FALSE(opening().sourceIsOpening());
    }

    // Members are destroyed in reverse order: the store goes first, then the directory its files
    // are in, then the fixture's hold on the script.
    std::shared_ptr<OpeningScript> script = std::make_shared<OpeningScript>();
    TemporaryDirectory directory;
    StoreOverFakes fakes{QString::fromStdString(directory.path())};
    RecordingClipboard* clipboard = nullptr;
};

TEST_F(SourceOpeningTest, ActionComesFromTheListedCopyOnly)
{
    AgentSession listed = makeSession(u"a"_s, 10, AgentProvider::codex);
    list({listed});

    AgentSession stale = listed;
    stale.title = u"old title"_s;
    EXPECT_EQ(opening().sourceOpenAction(stale).label, u"a"_s);

    // The provider changed since the view took its copy.
    stale.provider = AgentProvider::claude;
    const SourceOpenAction refused = opening().sourceOpenAction(stale);
    EXPECT_EQ(refused.label, u"记录已更新"_s);
    EXPECT_FALSE(refused.isAvailable);
    EXPECT_EQ(refused.detail, u"请从当前动态列表重新选择。"_s);

    AgentSession demo = listed;
    demo.isDemo = true;
    EXPECT_FALSE(opening().sourceOpenAction(demo).isAvailable);
    // One question in all: the copy with the old title reached the service, while the changed
    // provider and the demo copy were refused before it.
    EXPECT_EQ(script->asked.size(), 1);
}

TEST_F(SourceOpeningTest, UnavailableActionSetsTheErrorWithoutOpening)
{
    list({makeSession(u"a"_s, 10)});
    opening().openSourceAgent(makeSession(u"gone"_s, 10));
    EXPECT_EQ(opening().sourceOpenError(), u"请从当前动态列表重新选择。"_s);
    EXPECT_FALSE(opening().sourceIsOpening());
    EXPECT_EQ(script->opened, 0);
}

TEST_F(SourceOpeningTest, SecondOpeningWhileOneIsInFlightIsDropped)
{
    const AgentSession session = makeSession(u"a"_s, 10, AgentProvider::codex);
    list({session});
    opening().openSourceAgent(session);
    ASSERT_TRUE(opening().sourceIsOpening());
    // This session is not listed, so handling it would set an error as in the test above. No error
    // shows that the opening in flight is checked first.
    opening().openSourceAgent(makeSession(u"gone"_s, 10));
    EXPECT_FALSE(opening().sourceOpenError());
    EXPECT_EQ(script->opened, 1);
    finishOpening();
    EXPECT_FALSE(opening().sourceOpenError());
}

// Only the harness page's own texts reach the user; every other failure reads the same.
TEST_F(SourceOpeningTest, FailureTextDependsOnTheDestination)
{
    const struct
    {
        SourceDestination::Kind destination;
        SourceOpenErrorCase failure;
        QString shown;
    } cases[] = {
        {SourceDestination::Kind::deepSeekHarnessWeb, SourceOpenErrorCase::dshBrowserUnavailable,
         u"未能打开浏览器，请从 dsh 终端打开网页地址。"_s},
        {SourceDestination::Kind::codexApplication, SourceOpenErrorCase::unavailable,
         u"未能打开来源应用，请检查安装后重试。"_s},
        {SourceDestination::Kind::doubaoWorkApplication, SourceOpenErrorCase::doubaoWorkUnavailable,
         u"未能打开来源应用，请检查安装后重试。"_s},
    };
    // The provider stays the same in all three cases while the script swaps destination and
    // failure, so a differing text cannot come from the session.
    const AgentSession session = makeSession(u"a"_s, 10, AgentProvider::deepSeekHarness);
    list({session});
    for (const auto& each : cases) {
        script->destination = SourceDestination::of(each.destination);
        script->failure = each.failure;
        opening().openSourceAgent(session);
        finishOpening();
        EXPECT_EQ(opening().sourceOpenError(), each.shown);
    }
}

// Opening a listed session shows it whatever the search and filter hid, and the desktop client
// chooses what it follows again; an id no longer listed changes nothing.
TEST_F(SourceOpeningTest, OpeningASessionShowsItOnTheSessionsPage)
{
    list({makeSession(u"a"_s, 20), makeSession(u"b"_s, 10)});
    SessionSources& sources = *fakes.store().sessionSources();
    sources.setSelectedSessionID(u"a"_s);
    sources.setSearch(u"zzz"_s);
    sources.setSessionFilter(u"进行中"_s);
    fakes.store().setPage(WorkbenchPage::usage);
    // Created after the setup calls, so the counts below belong to `openSession` alone.
    QSignalSpy settled(&sources, &SessionSources::selectionSettled);

    opening().openSession(u"gone"_s);
    EXPECT_EQ(sources.selectedSessionID(), u"a"_s);
    EXPECT_EQ(sources.search(), u"zzz"_s);
    EXPECT_EQ(fakes.store().page(), WorkbenchPage::usage);
    EXPECT_EQ(settled.count(), 0);

    opening().openSession(u"b"_s);
    EXPECT_EQ(sources.selectedSessionID(), u"b"_s);
    EXPECT_TRUE(sources.search().isEmpty());
    EXPECT_EQ(sources.sessionFilter(), u"全部"_s);
    EXPECT_EQ(fakes.store().page(), WorkbenchPage::sessions);
    // Clearing the search, resetting the filter and moving the selection are announced together,
    // once.
    EXPECT_EQ(settled.count(), 1);
}

TEST_F(SourceOpeningTest, CopiesOnlyARealHarnessTitle)
{
    // The three sessions that must not be copied fail one condition each: a demo, a title of
    // whitespace, and another provider.
    AgentSession demo = makeSession(u"demo"_s, 10, AgentProvider::deepSeekHarness);
    demo.isDemo = true;
    AgentSession blank = makeSession(u"blank"_s, 10, AgentProvider::deepSeekHarness);
    blank.title = u" \n\t"_s;
    AgentSession other = makeSession(u"codex"_s, 10, AgentProvider::codex);
    AgentSession real = makeSession(u"real"_s, 10, AgentProvider::deepSeekHarness);
    real.title = u" Fix the parser "_s;
    list({demo, blank, other, real});

    for (const AgentSession& session : {demo, blank, other})
        opening().copySourceTitle(session);
    EXPECT_TRUE(clipboard->copied.isEmpty());
    EXPECT_FALSE(fakes.store().toast());

    opening().copySourceTitle(real);
    // The outer spaces are kept: whitespace matters for deciding whether a title is blank, but the
    // copy is not trimmed.
    EXPECT_EQ(clipboard->copied, QStringList{u" Fix the parser "_s});
    EXPECT_EQ(fakes.store().toast(), u"已复制标题，可在 dsh 侧栏搜索"_s);
}

} // namespace
} // namespace ferrolune::test::sourceOpeningTest
