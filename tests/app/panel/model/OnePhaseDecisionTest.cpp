#include "app/design/LuneAppSettings.h"
#include "app/panel/CompactPanelModel.h"
#include "app/panel/FerrolunePanelStore.h"
#include "app/store/LocalAgentConnections.h"
#include "app/store/NotificationEventState.h"
#include "app/store/SessionSources.h"
#include "app/workbench/BoardModel.h"
#include "app/workbench/FerroluneWorkbenchStore.h"
#include "app/workbench/SessionDetail.h"
#include "core/hooks/AgentHookSessionRow.h"
#include "core/localization/LuneL.h"
#include "core/model/FutureTolerance.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/store/CodexOverFake.h"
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

// What every view shows of a session at one phase, written out by hand.
struct Shown
{
    SessionPhase phase;
    // The board's column.
    QString column;
    // What the notifications raise.
    std::optional<LuneNotificationKind> notified;
};

const Shown waitingShown{SessionPhase::waitingForUser, u"需关注"_s, LuneNotificationKind::needsAttention};
const Shown runningShown{SessionPhase::running, u"进行中"_s, std::nullopt};
const Shown unknownShown{SessionPhase::unknown, u"未知"_s, std::nullopt};

// The real store over fakes (Codex over its scripted app-server when asked for), and every view
// that shows a session's phase: the sessions list, the panel's state and the panel itself (on the
// store's clock, so it redraws only when the store tells it to), the board, the workbench's
// session detail and the notifications.
struct Views
{
    test::TemporaryDirectory directory;
    StoreOverFakes fakes{QString::fromStdString(directory.path())};
    std::unique_ptr<CodexOverFake> codex;
    StoreOverFakes::WorkBuddyFeed& workBuddy = fakes.feedWorkBuddy();
    FerroluneStore& store;
    FerrolunePanelStore panel{store};
    CompactPanelModel compact;
    LuneAppSettings settings{nullptr};
    FerroluneWorkbenchStore workbench{store, settings};
    BoardModel board;

    explicit Views(bool withCodex = false)
        : codex(withCodex ? std::make_unique<CodexOverFake>(fakes) : nullptr), store(fakes.build())
    {
        StoreOverFakes::settle();
        board.setStore(&workbench);
        compact.setClock([clock = fakes.clock] { return clock->now(); });
        compact.setStore(&panel);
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

    // The phase the panel shows for `id`, when it lists it (only agents with a running task).
    std::optional<SessionPhase> shown(const QString& id) const
    {
        for (const LiveTaskDetail& task : compact.content().tasks.all) {
            if (task.id == id)
                return task.phase;
        }
        return std::nullopt;
    }

    // What the notifications raise for `id`, if anything.
    std::optional<LuneNotificationKind> notified(const QString& id) const
    {
        const NotificationEventSnapshot::State state = notificationEventState(store, fakes.clock->now());
        for (const LuneNotificationEvent& event : NotificationEventSnapshot::events(state)) {
            if (event.sourceID == id)
                return event.kind;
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

    // Whether the workbench's detail of `id` calls its live evidence unconfirmed.
    std::optional<bool> detailUnconfirmed(const QString& id) const
    {
        const WorkbenchState& state = workbench.state();
        for (const AgentSession& session : state.sessions.sessions) {
            if (session.id == id)
                return SessionDetail::make(state, session, state.detail.factsOf(id)).activity ==
                       LuneL(u"近期活动尚未确认"_s);
        }
        return std::nullopt;
    }

    // Every view shows `expected` for `id`.
    void expectAll(const QString& id, const Shown& expected, const std::string& where) const
    {
        const SessionPhase phase = expected.phase;
        EXPECT_EQ(listed(id), phase) << where << ": the list";
        EXPECT_EQ(task(id), phase) << where << ": the panel's state";
        EXPECT_EQ(shown(id), phase == SessionPhase::running ? std::optional(phase) : std::nullopt)
            << where << ": the panel";
        EXPECT_EQ(column(id), expected.column) << where << ": the board";
        EXPECT_EQ(detailUnconfirmed(id), phase == SessionPhase::unknown) << where << ": the detail";
        EXPECT_EQ(notified(id), expected.notified) << where << ": the notifications";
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
    hook.supportsReliableNotification = true;
    hook.occurrenceID = "claude:s1:turn";
    return hook;
}

// Hands the store one hook observation, which may also raise a notification; the id of the row
// it lists.
QString observeHook(Views& views, AgentHookSessionObservation hook)
{
    views.fakes.officialHooks->seen = {hook};
    views.fakes.officialHooks->notifiable = {hook};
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

const QString workBuddyID = u"workbuddy-local:A"_s;
const std::string codexThread = "00000000-0000-4000-8000-000000000001";

// Has the store read Codex's thread list and then the watcher report `activity` of its session.
QString observeCodex(Views& views, const CodexActivitySnapshot& activity)
{
    EXPECT_TRUE(views.codex->connect({codexThread}));
    const QString id = CodexOverFake::sessionID(codexThread);
    views.codex->report({{id, activity}});
    return id;
}

// A Codex log's report, running unless the case says otherwise.
CodexActivitySnapshot codexActivity(CodexActivitySnapshot::Fields fields)
{
    if (fields.phase == SessionPhase::unknown)
        fields.phase = SessionPhase::running;
    fields.evidenceLabel = u"Codex 会话记录"_s;
    return CodexActivitySnapshot::make(std::move(fields));
}

// A WorkBuddy session A at work, in a WorkBuddy launched long before `observedAt`.
WorkBuddyActivitySnapshot workBuddyActivity(Instant observedAt, Instant now)
{
    return {.status = u"working"_s,
            .sourceUpdatedAt = now - 100,
            .lastActivityAt = now - 1,
            .model = std::nullopt,
            .observedAt = observedAt,
            .applicationLaunchedAt = now - 1000};
}

// Has WorkBuddy's database hold `activity` for session A, then the user connect WorkBuddy.
QString observeWorkBuddy(Views& views, const WorkBuddyActivitySnapshot& activity)
{
    AgentSession session;
    session.id = workBuddyID;
    session.title = u"A"_s;
    session.provider = AgentProvider::workBuddy;
    session.updatedAt = activity.sourceUpdatedAt;
    views.workBuddy.launchedAt = activity.applicationLaunchedAt;
    views.workBuddy.read = {{session}, {{workBuddyID, activity}}};
    views.store.localAgentConnections()->connectLocalAgent(AgentProvider::workBuddy);
    return workBuddyID;
}

struct EdgeCase
{
    const char* what;
    // Seconds from the clock's now to the edge.
    double lead;
    // Hands the store its evidence at `now`, with its next window edge at `edge`; the id listed.
    std::function<QString(Views&, Instant now, Instant edge)> observe;
    Shown before;
    Shown after;
    bool readsCodex = false;
};

// Just before and just after each edge of an evidence's window, every view reads the one phase
// the merge decided; the merge decides again by itself at the edge and publishes once (the list
// only when a phase moved).
TEST(OnePhaseDecisionTest, EveryViewReadsTheMergesPhaseAcrossEachEdge)
{
    const EdgeCase cases[] = {
        {"a hook observation expiring", 30,
         [](Views& views, Instant, Instant edge) {
             return observeHook(views, hookObservation(edge - 31, edge));
         },
         waitingShown, unknownShown},
        {"a hook observation 601 s old at its edge", 30,
         [](Views& views, Instant, Instant edge) {
             return observeHook(views, hookObservation(edge - 601, edge));
         },
         waitingShown, unknownShown},
        {"a hook observation dated ahead of the clock", 30,
         [](Views& views, Instant, Instant edge) {
             return observeHook(views, hookObservation(edge, edge + 60));
         },
         unknownShown, waitingShown},
        {"dsh evidence outliving its lifetime", 30,
         [](Views& views, Instant, Instant edge) { return observeHarness(views, edge - 40); }, runningShown,
         unknownShown},
        {"dsh evidence dated ahead of the clock", 30,
         [](Views& views, Instant, Instant edge) { return observeHarness(views, edge); }, unknownShown,
         runningShown},
        {"a Codex activity expiring", 30,
         [](Views& views, Instant now, Instant edge) {
             return observeCodex(
                 views, codexActivity({.lastActivityAt = now - 1, .observedAt = now, .expiresAt = edge}));
         },
         runningShown, unknownShown, true},
        {"a Codex turn waiting for the user expiring", 30,
         [](Views& views, Instant now, Instant edge) {
             return observeCodex(views, codexActivity({.phase = SessionPhase::waitingForUser,
                                                       .lastActivityAt = now - 1,
                                                       .observedAt = now,
                                                       .expiresAt = edge,
                                                       .turnID = u"t1"_s}));
         },
         waitingShown, unknownShown, true},
        {"a Codex activity with only its read time", 30,
         [](Views& views, Instant, Instant edge) {
             // Its lease runs from the read.
             return observeCodex(
                 views, codexActivity({.observedAt = edge - CodexActivitySnapshot::runningLeaseSeconds}));
         },
         runningShown, unknownShown, true},
        // Codex's live activity fixes a lone log report's phase when it is reported, so the
        // merge finds it unknown on both sides.
        {"a Codex activity dated ahead of the clock", 30,
         [](Views& views, Instant now, Instant edge) {
             return observeCodex(views, codexActivity({.lastActivityAt = edge + futureTolerance,
                                                       .observedAt = now,
                                                       .expiresAt = edge + 100}));
         },
         unknownShown, unknownShown, true},
        {"a WorkBuddy read outliving its lifetime", 5,
         [](Views& views, Instant now, Instant edge) {
             return observeWorkBuddy(views,
                                     workBuddyActivity(edge - WorkBuddyActivitySnapshot::lifetime, now));
         },
         runningShown, unknownShown},
        {"a WorkBuddy read dated ahead of the clock", 5,
         [](Views& views, Instant now, Instant edge) {
             // It counts from a second before the read.
             return observeWorkBuddy(views, workBuddyActivity(edge + 1, now));
         },
         unknownShown, runningShown},
        // Two live rows whose edges differ: the merge decides again at the earlier one, whichever
        // row it belongs to.
        {"a hook observation expiring while dsh evidence lasts", 30,
         [](Views& views, Instant now, Instant edge) {
             // Read now, it lapses 40 s on, after the hook's edge.
             observeHarness(views, now);
             return observeHook(views, hookObservation(edge - 31, edge));
         },
         waitingShown, unknownShown},
        {"dsh evidence lapsing while a hook observation lasts", 30,
         [](Views& views, Instant, Instant edge) {
             observeHook(views, hookObservation(edge - 31, edge + 20));
             return observeHarness(views, edge - 40);
         },
         runningShown, unknownShown},
    };
    for (const EdgeCase& item : cases) {
        Views views(item.readsCodex);
        FakeStoreClock& clock = *views.fakes.clock;
        const Instant edge = clock.now() + item.lead;
        const QString id = item.observe(views, clock.now(), edge);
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
        EXPECT_EQ(sessions.size(), item.before.phase == item.after.phase ? 0 : 1)
            << item.what << ": the list published once when it moved, by the store itself";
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

struct ReadCase
{
    const char* what;
    // Changes what WorkBuddy says before the activity loop's next pass, `at`.
    std::function<void(StoreOverFakes::WorkBuddyFeed&, Instant at)> change;
    // Whether that pass reads the database.
    bool reads;
};

// Each pass of the WorkBuddy activity loop is merged into live tasks once, whether its read
// moved a session, only renewed the evidence, or found WorkBuddy gone.
TEST(OnePhaseDecisionTest, AWorkBuddyReadIsDecidedOnce)
{
    const auto activity = [](StoreOverFakes::WorkBuddyFeed& feed) -> WorkBuddyActivitySnapshot& {
        return feed.read.activities[workBuddyID];
    };
    const ReadCase cases[] = {
        {"a read that only renews the evidence",
         [&](StoreOverFakes::WorkBuddyFeed& feed, Instant at) { activity(feed).observedAt = at; }, true},
        {"a read that moves the phase",
         [&](StoreOverFakes::WorkBuddyFeed& feed, Instant at) {
             activity(feed).observedAt = at;
             activity(feed).status = u"completed"_s;
         },
         true},
        {"a read that finds another session",
         [&](StoreOverFakes::WorkBuddyFeed& feed, Instant at) {
             activity(feed).observedAt = at;
             AgentSession other = feed.read.sessions.constFirst();
             other.id = u"workbuddy-local:B"_s;
             feed.read.sessions.append(other);
         },
         true},
        {"WorkBuddy quit", [](StoreOverFakes::WorkBuddyFeed& feed, Instant) { feed.launchedAt.reset(); },
         false},
    };
    for (const ReadCase& item : cases) {
        Views views;
        FakeStoreClock& clock = *views.fakes.clock;
        observeWorkBuddy(views, workBuddyActivity(clock.now(), clock.now()));
        StoreOverFakes::settle();
        ASSERT_EQ(views.listed(workBuddyID), SessionPhase::running) << item.what;

        const quint64 decisions = views.store.sessionSources()->decisions();
        const int reads = views.workBuddy.reads;
        item.change(views.workBuddy, clock.now() + 3);
        clock.advance(3);
        StoreOverFakes::settle();
        EXPECT_EQ(views.workBuddy.reads - reads, item.reads ? 1 : 0) << item.what << ": one pass of the loop";
        EXPECT_EQ(views.store.sessionSources()->decisions() - decisions, 1U) << item.what;
    }
}

} // namespace

} // namespace onePhaseDecisionTest
