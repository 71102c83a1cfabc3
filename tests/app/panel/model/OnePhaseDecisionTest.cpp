#include "app/design/LuneAppSettings.h"
#include "app/panel/FerrolunePanelStore.h"
#include "app/store/SessionSources.h"
#include "app/workbench/BoardColumns.h"
#include "app/workbench/BoardModel.h"
#include "app/workbench/FerroluneWorkbenchStore.h"
#include "core/hooks/AgentHookSessionRow.h"
#include "core/notifications/NotificationEventSnapshot.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/store/StoreOverFakes.h"

#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace onePhaseDecisionTest {

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

const QString harnessID = u"local-directory:deepseek-harness:A"_s;

// The real store over fakes, and every view that shows a session's phase: the sessions list,
// the panel's tasks, the board and the notifications' snapshot.
struct Views
{
    test::TemporaryDirectory directory;
    StoreOverFakes fakes{QString::fromStdString(directory.path())};
    FerroluneStore& store = fakes.build();
    FerrolunePanelStore panel{store};
    LuneAppSettings settings{nullptr};
    FerroluneWorkbenchStore workbench{store, settings};
    BoardModel board;

    Views()
    {
        StoreOverFakes::settle();
        board.setStore(&workbench);
    }

    std::optional<SessionPhase> listed(const QString& id) const
    {
        for (const AgentSession& session : store.sessionSources()->sessions()) {
            if (session.id == id)
                return session.phase;
        }
        return std::nullopt;
    }

    std::optional<SessionPhase> task(const QString& id) const
    {
        for (const LiveTaskDetail& task : panel.state(fakes.clock->now()).liveTasks) {
            if (task.id == id)
                return task.phase;
        }
        return std::nullopt;
    }

    std::optional<QString> column(const QString& id) const
    {
        for (const BoardColumn& column : board.columns()) {
            for (const BoardCard& card : column.cards) {
                if (card.sessionId == id)
                    return column.key;
            }
        }
        return std::nullopt;
    }

    // The notifications' snapshot built as the application builds it.
    NotificationEventSnapshot::State notificationState() const
    {
        NotificationEventSnapshot::State state;
        state.sessions = store.sessionSources()->sessions();
        state.liveTasks = store.sessionSources()->liveTasks();
        state.now = fakes.clock->now();
        return state;
    }

    // Every view shows `expected` for `id`.
    void expectAll(const QString& id, SessionPhase expected, const std::string& where) const
    {
        EXPECT_EQ(listed(id), expected) << where << ": the list";
        EXPECT_EQ(task(id), expected) << where << ": the panel";
        EXPECT_EQ(column(id), boardColumnKey(expected)) << where << ": the board";
        const NotificationEventSnapshot::State state = notificationState();
        const auto decided = std::find_if(state.liveTasks.cbegin(), state.liveTasks.cend(),
                                          [&](const LiveTaskDetail& task) { return task.id == id; });
        ASSERT_NE(decided, state.liveTasks.cend()) << where << ": the notifications";
        EXPECT_EQ(decided->phase, expected) << where << ": the notifications";
    }
};

AgentHookSessionObservation hookObservation(Instant receivedAt, Instant expiresAt)
{
    AgentHookSessionObservation hook;
    hook.id = "claude:s1";
    hook.provider = AgentHookProvider::claude;
    hook.sourceSessionID = "s1";
    hook.phase = SessionPhase::waitingForUser;
    hook.receivedAt = receivedAt;
    hook.expiresAt = expiresAt;
    return hook;
}

// Hands the store one hook observation; the id of the row it lists.
QString observeHook(Views& views, AgentHookSessionObservation hook)
{
    views.fakes.officialHooks->seen = {hook};
    views.fakes.officialHooks->publish({agentHookSessionRow(hook)});
    return agentHookSessionRow(hook).id;
}

// Hands the store the dsh session A and the service's evidence about it.
QString observeHarness(Views& views, Instant observedAt)
{
    AgentSession session;
    session.id = harnessID;
    session.title = u"A"_s;
    session.provider = AgentProvider::deepSeekHarness;
    session.updatedAt = observedAt - 100;
    views.fakes.directory->currentSessions = {session};
    views.fakes.harness->evidence = DeepSeekHarnessActivityEvidence{observedAt, {harnessID}, {harnessID}};
    views.fakes.harness->isEnabled = true;
    Q_EMIT views.fakes.harness->changed();
    return harnessID;
}

struct EdgeCase
{
    const char* what;
    // Hands the store its evidence at `now`, with a window edge at now + 30; the id it lists.
    std::function<QString(Views&, Instant now)> observe;
    SessionPhase before;
    SessionPhase after;
};

// Just before and just after each edge of an evidence's window, every view reads the one phase
// the merge decided; the merge decides again by itself at the edge and publishes once.
TEST(OnePhaseDecisionTest, EveryViewReadsTheMergesPhaseAcrossEachEdge)
{
    const EdgeCase cases[] = {
        {"a hook observation expiring",
         [](Views& views, Instant now) { return observeHook(views, hookObservation(now - 1, now + 30)); },
         SessionPhase::waitingForUser, SessionPhase::unknown},
        {"a hook observation 601 s old at its edge",
         [](Views& views, Instant now) { return observeHook(views, hookObservation(now - 571, now + 30)); },
         SessionPhase::waitingForUser, SessionPhase::unknown},
        {"a hook observation dated ahead of the clock",
         [](Views& views, Instant now) { return observeHook(views, hookObservation(now + 30, now + 90)); },
         SessionPhase::unknown, SessionPhase::waitingForUser},
        {"dsh evidence outliving its lifetime",
         [](Views& views, Instant now) { return observeHarness(views, now - 10); }, SessionPhase::running,
         SessionPhase::unknown},
        {"dsh evidence dated ahead of the clock",
         [](Views& views, Instant now) { return observeHarness(views, now + 30); }, SessionPhase::unknown,
         SessionPhase::running},
    };
    for (const EdgeCase& item : cases) {
        Views views;
        FakeStoreClock& clock = *views.fakes.clock;
        const Instant edge = clock.now() + 30;
        const QString id = item.observe(views, clock.now());
        StoreOverFakes::settle();
        EXPECT_EQ(views.store.sessionSources()->decidedUntil(), edge) << item.what;

        clock.advance(edge - 0.01 - clock.now());
        StoreOverFakes::settle();
        views.expectAll(id, item.before, std::string(item.what) + ", just before");

        QSignalSpy tasks(views.store.sessionSources(), &SessionSources::liveTasksChanged);
        QSignalSpy sessions(views.store.sessionSources(), &SessionSources::sessionsChanged);
        clock.advance(0.02);
        StoreOverFakes::settle();
        EXPECT_EQ(tasks.size(), 1) << item.what << ": the tasks published once, by the store itself";
        EXPECT_EQ(sessions.size(), 1) << item.what << ": the list published once, by the store itself";
        views.expectAll(id, item.after, std::string(item.what) + ", just after");
    }
}

// One hook event is merged into live tasks once, however many parts hear of it.
TEST(OnePhaseDecisionTest, AHookEventIsDecidedOnce)
{
    Views views;
    const Instant now = views.fakes.clock->now();
    observeHook(views, hookObservation(now - 1, now + 30));
    StoreOverFakes::settle();
    for (const SessionPhase phase : {SessionPhase::running, SessionPhase::turnEnded}) {
        const quint64 before = views.store.sessionSources()->decisions();
        AgentHookSessionObservation hook = hookObservation(now - 1, now + 30);
        hook.phase = phase;
        observeHook(views, hook);
        StoreOverFakes::settle();
        EXPECT_EQ(views.store.sessionSources()->decisions() - before, 1U) << rawValue(phase);
    }
}

} // namespace

} // namespace onePhaseDecisionTest
