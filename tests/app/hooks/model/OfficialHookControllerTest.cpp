// The official hook controller on a test-made bundle with the built relay tool, the real
// configuration editor, installer and queue, and inotify.
#include "HookBundle.h"
#include "core/hooks/AgentConfigError.h"
#include "core/hooks/OfficialHookReads.h"
#include "hooksupport/AgentHookEventQueue.h"
#include "hooksupport/Instant.h"
#include "platform/UptimeClock.h"
#include "testsupport/LockHolder.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

namespace officialHookControllerTest {

using namespace ferrolune;
using namespace ferrolune::test;
using Provider = AgentHookProvider;

namespace {

// The one message an unusable location gives, whatever the cause was; the set-up test compares
// every refused case with it.
const QString pathMessage = QStringLiteral("配置路径或权限未通过安全检查，请检查后重试。");

// Uses lstat, which does not follow links, so a dangling link also counts as existing.
bool exists(const std::string& path)
{
    struct stat status
    {};
    return ::lstat(path.c_str(), &status) == 0;
}

// Returns the process's application object and creates it on first use. QCoreApplication keeps
// references to argc and argv, so these are static and outlive the call. An instance made
// elsewhere is reused, since there may be only one.
QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "hooks_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance =
        QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *instance;
}

// Gives each test a fresh bundle with its own data directory, and makes sure that an application
// object exists before any controller, timer or signal needs one.
class OfficialHookControllerTest : public ::testing::Test
{
protected:
    OfficialHookControllerTest() { application(); }

    // Polling is off by default, so in most tests a read happens only when pollNow() is called and
    // its timing is in the test's hands.
    std::unique_ptr<OfficialHookController> controller(bool polls = false,
                                                       std::map<std::string, std::string> environment = {})
    {
        return std::make_unique<OfficialHookController>(m_bundle.location(std::move(environment)), polls);
    }

    // Previews and applies the enabling of `provider`'s hooks with consent.
    void enable(OfficialHookController& hooks, Provider provider)
    {
        // waitFor() runs an event loop until the coroutine ends, so each step is complete before
        // its result is checked. A failed ASSERT leaves only this helper; the calling test carries
        // on.
        QCoro::waitFor(hooks.preview(provider, false, false));
        ASSERT_TRUE(hooks.pendingPlan()) << hooks.error().value_or(QString()).toStdString();
        QCoro::waitFor(hooks.applyPending(true));
        ASSERT_FALSE(hooks.error()) << hooks.error()->toStdString();
        ASSERT_TRUE(hooks.isEnabled(provider));
    }

    // Builds the event JSON for session walk-1 and turn p1. `extra` is inserted just before the
    // closing brace and must therefore begin with a comma.
    static std::string turn(const char* event, const std::string& extra = {})
    {
        return std::string(R"({"hook_event_name":")") + event +
               R"(","session_id":"walk-1","prompt_id":"p1")" + extra + "}";
    }

    HookBundle m_bundle;
};

TEST_F(OfficialHookControllerTest, SetUpFollowsTheBuildProfileOrStaysInert)
{
    // Lies inside the home because a production build accepts no data directory outside it.
    const std::string inHome = m_bundle.home() + "/data";
    ::mkdir(inHome.c_str(), 0700);
    // `namedData` is what the build record says and `data` is what the controller is started with.
    // Keeping them apart allows rows where the two disagree or where the record names nothing.
    struct Case
    {
        const char* name;
        std::optional<std::string> profile;
        std::optional<std::string> namedData;
        std::string data;
        std::map<std::string, std::string> environment;
        bool usable;
        std::string identifier = "app.ferrolune.Ferrolune";
    };
    const std::string data = m_bundle.dataDirectory();
    const std::vector<Case> cases = {
        {"no profile", std::nullopt, data, data, {}, false},
        {"unknown profile", "development", data, data, {}, false},
        {"developer without data directory", "developer", std::nullopt, data, {}, false},
        {"developer naming its data directory", "developer", data, data, {}, true},
        {"qa naming another data directory", "qa", m_bundle.home(), data, {}, false},
        {"qa of another application", "qa", data, data, {}, false, "org.example.Other"},
        {"production naming a data directory", "production", inHome, inHome, {}, false},
        {"production with data outside the home", "production", std::nullopt, data, {}, false},
        {"production", "production", std::nullopt, inHome, {}, true},
        {"relative CLAUDE_CONFIG_DIR",
         "production",
         std::nullopt,
         inHome,
         {{"CLAUDE_CONFIG_DIR", "claude"}},
         false},
        {"CLAUDE_CONFIG_DIR outside the home",
         "production",
         std::nullopt,
         inHome,
         {{"CLAUDE_CONFIG_DIR", "/opt/claude"}},
         false},
        {"relative QWEN_HOME", "production", std::nullopt, inHome, {{"QWEN_HOME", "q"}}, false},
        {"empty CLAUDE_CONFIG_DIR counts as absent",
         "production",
         std::nullopt,
         inHome,
         {{"CLAUDE_CONFIG_DIR", ""}},
         true},
        {"qa ignores the environment", "qa", data, data, {{"CLAUDE_CONFIG_DIR", "/opt/claude"}}, true},
    };
    for (const Case& row : cases) {
        // stamp() writes a profile every time, so the row without one writes the record by hand.
        if (row.profile)
            m_bundle.stamp(*row.profile, row.namedData, row.identifier);
        else
            writeFile(m_bundle.bundle() + "/build-info.json",
                      R"({"CFBundleIdentifier":"app.ferrolune.Ferrolune"})");
        auto location = m_bundle.location(row.environment);
        location.dataDirectory = QString::fromStdString(row.data);
        const OfficialHookController hooks(location, false);
        EXPECT_EQ(hooks.context().has_value(), row.usable) << row.name;
        // Usable and error-free must go together: a refused set-up has no context and the path
        // message, an accepted one has a context and no error.
        EXPECT_EQ(hooks.error(), row.usable ? std::nullopt : std::optional(pathMessage)) << row.name;
        if (!hooks.context())
            continue;
        const bool production = row.profile == "production";
        EXPECT_EQ(hooks.context()->qa, !production) << row.name;
        const std::string home = production ? m_bundle.home() : m_bundle.testHome();
        // Production works in the user's home. The other accepted profiles work in a test home
        // below the data directory, so they do not touch real agent settings.
        EXPECT_EQ(hooks.context()->home, home) << row.name;
        EXPECT_EQ(hooks.context()->directories.at(AgentHookProvider::claude), home + "/.claude") << row.name;
        // With production data in <home>/data the root is <home>/data/official-hooks; with a qa
        // build it is <data>/hook-test-home/official-hooks.
        EXPECT_EQ(hooks.context()->root, row.data + (production ? "" : "/hook-test-home") + "/official-hooks")
            << row.name;
    }
}

TEST_F(OfficialHookControllerTest, AnInertControllerOnlyPausesInMemory)
{
    // A developer build that names no data directory is refused, which makes the controller below
    // inert.
    m_bundle.stamp("developer", std::nullopt);
    auto hooks = controller();
    QCoro::waitFor(hooks->preview(Provider::claude, false, false));
    EXPECT_FALSE(hooks->isBusy());
    EXPECT_FALSE(hooks->pendingPlan());
    // Even the pause keeps the original path message, and neither call creates anything on disk.
    QCoro::waitFor(hooks->disconnect(Provider::claude));
    EXPECT_EQ(hooks->error(), pathMessage);
    EXPECT_FALSE(exists(m_bundle.testHome()));
}

TEST_F(OfficialHookControllerTest, TheFirstPreviewCreatesAMissingTestHome)
{
    auto hooks = controller();
    // Creating the controller and reading its registrations must leave the disk untouched; the
    // directory appears only with the user's first preview.
    EXPECT_TRUE(hooks->registrations().empty());
    EXPECT_FALSE(exists(m_bundle.testHome()));
    QCoro::waitFor(hooks->preview(Provider::cursor, true, false));
    ASSERT_TRUE(hooks->pendingPlan()) << hooks->error().value_or(QString()).toStdString();
    struct stat status
    {};
    ASSERT_EQ(::stat(m_bundle.testHome().c_str(), &status), 0);
    // The mask keeps the set-id and sticky bits as well as the permissions, so the mode must be
    // exactly 0700.
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    // Quota was requested above, but Cursor offers none, so the plan must not ask for a status
    // line.
    EXPECT_FALSE(hooks->pendingPlan()->requestStatusLine);
}

// The new user's road: enable Claude Code with consent, relay a permission prompt through the
// written command lines, see it as a waiting row, remove the hooks and get the file back byte for
// byte; a further event of the removed connection shows nothing.
void walk(OfficialHookController& hooks, const std::string& claudeDirectory)
{
    ::mkdir(claudeDirectory.c_str(), 0700);
    // The settings file is written before the preview with a layout of its own. Indentation and
    // key order make a file that was merely parsed and written again fail the comparison at the
    // end.
    const std::string settings = claudeDirectory + "/settings.json";
    const std::string original = "{\n  \"model\": \"opus\",\n  \"env\": {\"A\": \"1\"}\n}\n";
    writeFile(settings, original);
    hooks.configure(true, true, true);
    QCoro::waitFor(hooks.preview(Provider::claude, false, false));
    ASSERT_TRUE(hooks.pendingPlan()) << hooks.error().value_or(QString()).toStdString();
    QCoro::waitFor(hooks.applyPending(true));
    ASSERT_TRUE(hooks.isEnabled(Provider::claude)) << hooks.error().value_or(QString()).toStdString();
    ASSERT_TRUE(hooks.lastBackupURL(Provider::claude));
    // The backup must hold the bytes from before the change, not the settings with the hooks in
    // them.
    EXPECT_EQ(readFile(hooks.lastBackupURL(Provider::claude)->toLocalFile().toStdString()), original);

    // Repeats the fixture's turn() because this is a free function, shared by the qa and the
    // production walk.
    const auto turnOf = [](const char* event, const std::string& extra = {}) {
        return std::string(R"({"hook_event_name":")") + event +
               R"(","session_id":"walk-1","prompt_id":"p1")" + extra + "}";
    };
    HookBundle::runHook(hooks, settings, "SessionStart", turnOf("SessionStart"));
    HookBundle::runHook(hooks, settings, "UserPromptSubmit", turnOf("UserPromptSubmit"));
    HookBundle::runHook(hooks, settings, "Notification",
                        turnOf("Notification", R"(,"notification_type":"permission_prompt")"));
    // Requires exactly one row: the three events share a session id and must merge into one
    // session, whose phase follows the permission prompt.
    const auto waiting = [&] {
        const auto rows = hooks.sessionRows();
        return rows.size() == 1 && rows.front().phase == SessionPhase::waitingForApproval;
    };
    // The controller polls by itself here, so the condition is checked again after each finished
    // poll and not after a fixed time.
    ASSERT_TRUE(waitUntil(&hooks, &OfficialHookController::pollFinished, waiting));
    EXPECT_EQ(hooks.sessionRows().front().id, QStringLiteral("official-hook:claude:walk-1"));

    // Kept before the removal, since it is the only copy of the command line that the late event
    // below needs.
    const std::string enabledSettings = readFile(settings);
    QCoro::waitFor(hooks.preview(Provider::claude, false, true));
    ASSERT_TRUE(hooks.pendingPlan());
    QCoro::waitFor(hooks.applyPending(true));
    ASSERT_FALSE(hooks.error()) << hooks.error()->toStdString();
    EXPECT_EQ(readFile(settings), original);
    EXPECT_FALSE(hooks.isEnabled(Provider::claude));
    EXPECT_TRUE(hooks.sessionRows().isEmpty());

    // Written to a separate file so that the restored settings stay as they are while runHook()
    // still finds the old command line.
    writeFile(settings + ".old", enabledSettings);
    HookBundle::runHook(hooks, settings + ".old", "UserPromptSubmit", turnOf("UserPromptSubmit"));
    QSignalSpy polled(&hooks, &OfficialHookController::pollFinished);
    // The first poll to finish may have begun before the event was queued. Waiting for two gives
    // the event a full poll in which it could wrongly appear.
    ASSERT_TRUE(
        waitUntil(&hooks, &OfficialHookController::pollFinished, [&] { return polled.count() >= 2; }));
    EXPECT_TRUE(hooks.sessionRows().isEmpty());
}

TEST_F(OfficialHookControllerTest, ANewUserWalksTheTestHome)
{
    ::mkdir(m_bundle.testHome().c_str(), 0700);
    auto hooks = controller(true);
    walk(*hooks, m_bundle.testHome() + "/.claude");
}

TEST_F(OfficialHookControllerTest, ANewUserWalksTheirOwnHomeInAProductionBuild)
{
    // A production build without a release key: the relay is trusted by its digest alone.
    m_bundle.stamp("production", std::nullopt);
    // The data directory must be inside the home for production, and mkdir creates one level at a
    // time, so each parent is made in turn.
    const std::string data = m_bundle.home() + "/.local/share/Ferrolune";
    ::mkdir((m_bundle.home() + "/.local").c_str(), 0700);
    ::mkdir((m_bundle.home() + "/.local/share").c_str(), 0700);
    ::mkdir(data.c_str(), 0700);
    auto location = m_bundle.location();
    // location() fills in the bundle's separate data directory, which lies outside the home and
    // would be refused here.
    location.dataDirectory = QString::fromStdString(data);
    OfficialHookController hooks(location, true);
    ASSERT_TRUE(hooks.context()) << hooks.error().value_or(QString()).toStdString();
    walk(hooks, m_bundle.home() + "/.claude");
}

TEST_F(OfficialHookControllerTest, APollThatFindsNothingChangedStaysOnTheMainThread)
{
    // Every poll asks the change gate, which reads the uptime: count the asks made elsewhere.
    std::atomic<int> elsewhere{0};
    // Stands in for the uptime clock and counts calls made off the main thread. The counter is
    // atomic because workers raise it while the main thread reads it. It is declared before the
    // controller and so outlives it.
    const auto uptime = [&elsewhere] {
        if (QThread::currentThread() != application().thread())
            ++elsewhere;
        return UptimeClock::uptime();
    };
    OfficialHookController hooks(m_bundle.location(), true, &currentInstant, uptime);
    enable(hooks, Provider::claude);
    // A snapshot of both counters at the end of one poll; comparing neighbours shows what that
    // poll did.
    struct Poll
    {
        quint64 reads;
        int elsewhere;
    };
    std::vector<Poll> polls;
    // Connected before configure(), so that the first poll is recorded too.
    QObject::connect(&hooks, &OfficialHookController::pollFinished, [&] {
        polls.push_back({hooks.readCount(), elsewhere.load()});
    });
    hooks.configure(true, false, true);
    // Once the gate's watches hold, polls are let off: none of them leaves the main thread.
    const auto letOff = [&](std::size_t index) { return polls[index].reads == polls[index - 1].reads; };
    ASSERT_TRUE(waitUntil(&hooks, &OfficialHookController::pollFinished, [&] {
        int count = 0;
        for (std::size_t index = 1; index < polls.size(); ++index)
            count += letOff(index);
        // Read counts of 1, 2, 2, 2 would give two polls that were let off, the third and the
        // fourth.
        return count >= 2;
    }));
    EXPECT_GE(polls.front().elsewhere, 1) << "the first poll reads on a worker";
    // Only polls that were let off are held to the rule; those that read may use a worker freely.
    for (std::size_t index = 1; index < polls.size(); ++index) {
        if (letOff(index)) {
            EXPECT_EQ(polls[index].elsewhere, polls[index - 1].elsewhere) << "poll " << index;
        }
    }
}

TEST_F(OfficialHookControllerTest, ApplyingNeedsConsentAndAnUnchangedFile)
{
    ::mkdir(m_bundle.testHome().c_str(), 0700);
    ::mkdir((m_bundle.testHome() + "/.claude").c_str(), 0700);
    const std::string original = "{\"model\": \"opus\"}\n";
    writeFile(m_bundle.claudeSettings(), original);
    auto hooks = controller();

    QCoro::waitFor(hooks->preview(Provider::claude, false, false));
    ASSERT_TRUE(hooks->pendingPlan());
    // Refusing for lack of consent keeps the plan, so the user can agree and apply the same one.
    // The next step relies on that.
    QCoro::waitFor(hooks->applyPending(false));
    EXPECT_EQ(hooks->error(), QStringLiteral("请先确认这份预览，并同意在本机保存私有备份。"));
    EXPECT_TRUE(hooks->pendingPlan());
    EXPECT_EQ(readFile(m_bundle.claudeSettings()), original);

    const std::string edited = "{\"model\": \"sonnet\"}\n";
    // The file changes between preview and apply, as if the user had edited it meanwhile. The
    // later text must survive, and the plan is dropped because it was made for the old content.
    writeFile(m_bundle.claudeSettings(), edited);
    QCoro::waitFor(hooks->applyPending(true));
    EXPECT_EQ(hooks->error(), QStringLiteral("配置在预览后发生变化，请重新预览；现有内容已保留。"));
    EXPECT_FALSE(hooks->pendingPlan());
    EXPECT_FALSE(hooks->isBusy());
    EXPECT_EQ(readFile(m_bundle.claudeSettings()), edited);
}

TEST_F(OfficialHookControllerTest, APauseDuringAPreviewRunsAfterItAndDropsThePlan)
{
    auto hooks = controller();
    enable(*hooks, Provider::claude);

    // Not awaited on purpose: the coroutine runs up to its first suspension, so the controller is
    // already busy when the pause comes in.
    auto previewing = hooks->preview(Provider::claude, false, false);
    ASSERT_TRUE(hooks->isBusy());
    QCoro::waitFor(hooks->disconnect(Provider::claude));
    // The pause works in memory at once although it cannot be written yet; the message tells the
    // user that saving will follow.
    EXPECT_FALSE(hooks->isEnabled(Provider::claude));
    EXPECT_EQ(hooks->error(), QStringLiteral("已暂停本次会话的事件读取，当前配置操作结束后会保存暂停设置。"));
    QCoro::waitFor(std::move(previewing));
    // The queued pause ran last: no plan survives it, and the record now says disabled.
    ASSERT_TRUE(
        waitUntil(hooks.get(), &OfficialHookController::isBusyChanged, [&] { return !hooks->isBusy(); }));
    EXPECT_FALSE(hooks->pendingPlan());
    EXPECT_FALSE(hooks->registrations().at(Provider::claude).enabled);
    EXPECT_FALSE(hooks->error());
}

TEST_F(OfficialHookControllerTest, APauseThatCannotBeSavedSaysSoOnEveryPoll)
{
    auto hooks = controller();
    enable(*hooks, Provider::claude);
    hooks->configure(true, false, true);
    {
        // Holding the connection lock makes saving the pause fail. The lock goes at the end of
        // this block, so the poll further down runs with it free.
        const LockHolder held(m_bundle.testHome() + "/official-hooks/private/claude/connection.lock");
        QCoro::waitFor(hooks->disconnect(Provider::claude));
    }
    const QString failure = QString::fromUtf8(OfficialHookController::pauseFailureMessage);
    EXPECT_EQ(hooks->error(), failure);
    // Memory and record disagree here on purpose: the record still says enabled, but the provider
    // counts as paused for this session.
    EXPECT_FALSE(hooks->isEnabled(Provider::claude));
    EXPECT_TRUE(hooks->registrations().at(Provider::claude).enabled);

    // A later failure of another provider does not hide it.
    QSignalSpy polled(hooks.get(), &OfficialHookController::pollFinished);
    hooks->pollNow();
    // The poll reads a record that still says enabled. It must neither switch the provider back on
    // nor clear the failure message.
    ASSERT_TRUE(polled.wait(20000));
    EXPECT_EQ(hooks->error(), failure);
    EXPECT_FALSE(hooks->isEnabled(Provider::claude));
}

TEST_F(OfficialHookControllerTest, ABusyQueueShowsNothingAndLosesNoEvent)
{
    auto hooks = controller();
    enable(*hooks, Provider::claude);
    hooks->configure(true, false, true);
    const std::string settings = m_bundle.testHome() + "/.claude/settings.json";
    HookBundle::runHook(*hooks, settings, "UserPromptSubmit", turn("UserPromptSubmit"));
    {
        // Keeps the queue locked for exactly one poll, with the event already in it.
        const LockHolder held(m_bundle.testHome() + "/official-hooks/events/queue.lock");
        hooks->pollNow();
        QSignalSpy polled(hooks.get(), &OfficialHookController::pollFinished);
        ASSERT_TRUE(polled.wait(20000));
        // A locked queue is a passing state, so the poll reports no error and simply shows nothing
        // new.
        EXPECT_FALSE(hooks->error());
        EXPECT_TRUE(hooks->sessionRows().isEmpty());
    }
    hooks->pollNow();
    // With the lock released the same event is found, which shows that the blocked poll neither
    // removed it nor moved past it.
    ASSERT_TRUE(waitUntil(hooks.get(), &OfficialHookController::pollFinished,
                          [&] { return hooks->sessionRows().size() == 1; }));
    EXPECT_EQ(hooks->sessionRows().front().phase, SessionPhase::running);
}

TEST_F(OfficialHookControllerTest, AnEndedTurnStaysNotifiableOnceAfterTheNextTurnStarts)
{
    auto hooks = controller();
    enable(*hooks, Provider::claude);
    hooks->configure(true, false, true);
    const std::string settings = m_bundle.claudeSettings();
    // All three events are queued before the first poll, so one read sees turn p1 begin and end
    // and turn p2 begin.
    HookBundle::runHook(*hooks, settings, "UserPromptSubmit", turn("UserPromptSubmit"));
    HookBundle::runHook(*hooks, settings, "Stop", turn("Stop"));
    // Written out because turn() has the prompt id p1 built in, and this event must belong to a
    // second turn.
    HookBundle::runHook(*hooks, settings, "UserPromptSubmit",
                        R"({"hook_event_name":"UserPromptSubmit","session_id":"walk-1","prompt_id":"p2"})");
    hooks->pollNow();
    ASSERT_TRUE(waitUntil(hooks.get(), &OfficialHookController::pollFinished,
                          [&] { return hooks->sessionRows().size() == 1; }));
    EXPECT_EQ(hooks->sessionRows().front().phase, SessionPhase::running);
    // The first turn's end is no observation any more, yet it may still be notified, once.
    const auto notifiable = hooks->notificationObservations();
    // The row shows p2 running, while the list for notifications still holds the end of p1.
    // Without it, a quick follow-up prompt would swallow the notice that the first turn had
    // finished.
    ASSERT_EQ(notifiable.size(), 1);
    EXPECT_EQ(notifiable.front().phase, SessionPhase::turnEnded);
    EXPECT_EQ(notifiable.front().sourceTurnID, std::optional<std::string>("p1"));
}

TEST_F(OfficialHookControllerTest, AResetDropsTheReadInFlightAndEverythingQueuedBeforeIt)
{
    auto hooks = controller();
    enable(*hooks, Provider::claude);
    // Usage starts off, so that the second configure() below is a real change and causes a reset.
    hooks->configure(true, false, true);
    HookBundle::runHook(*hooks, m_bundle.claudeSettings(), "UserPromptSubmit", turn("UserPromptSubmit"));
    QSignalSpy polled(hooks.get(), &OfficialHookController::pollFinished);
    hooks->pollNow();
    // Switching usage on while the read runs: a new generation, so its batch is dropped.
    hooks->configure(true, true, true);
    // The signal comes even when the batch is dropped, so a waiting caller does not hang on a
    // discarded read.
    ASSERT_TRUE(polled.wait(20000));
    EXPECT_TRUE(hooks->sessionRows().isEmpty());
    // The boundary moved past the queued event: a later read does not bring it back.
    hooks->pollNow();
    // The spy was created once before both polls, and each wait() waits for a new emission.
    ASSERT_TRUE(polled.wait(20000));
    EXPECT_TRUE(hooks->sessionRows().isEmpty());
}

// The controller's read of the data root, held in flight after reading until the test lets it go.
// It records which providers' sessions the batch it hands back holds.
class HeldRead
{
public:
    // Returns the reader to hand to the controller. It captures `this`, so this object must be
    // declared before the controller and outlive it.
    OfficialHookController::ReadBatch seam()
    {
        return
            [this](const auto& context, auto workers, auto registrations, auto boundaries, Instant boundary,
                   Instant now, bool sessions, bool usage, const auto& blocked, OfficialHookReadsMemo* memo) {
                // The real read runs to its end before anything is held, so the batch reflects the
                // state before whatever the test does next.
                auto batch = OfficialHookReads::readBatch(context, std::move(workers),
                                                          std::move(registrations), std::move(boundaries),
                                                          boundary, now, sessions, usage, blocked, memo);
                std::unique_lock lock(m_mutex);
                m_read.clear();
                // Notes only providers with at least one observed session; a provider that was
                // read without result is left out.
                for (const auto& [provider, worker] : batch.workers) {
                    if (!worker.reducer.observations(now).empty())
                        m_read.insert(provider);
                }
                m_started = true;
                m_changed.notify_all();
                // Waiting gives up the mutex, so the test thread can enter release() and read()
                // meanwhile. If nothing is held, the condition is already true and the batch goes
                // back at once.
                m_changed.wait(lock, [this] { return !m_holding; });
                return batch;
            };
    }

    // Must be called before the poll it is meant to catch. It also clears `m_started`, so that an
    // earlier read is not taken for the new one.
    void hold()
    {
        const std::scoped_lock lock(m_mutex);
        m_holding = true;
        m_started = false;
    }
    // False when no read got that far within 20 s.
    bool waitUntilStarted()
    {
        std::unique_lock lock(m_mutex);
        // Blocks the calling thread without running an event loop, which works because the read
        // takes place on another thread.
        return m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_started; });
    }
    // Lets the held read go, and later ones too until hold() is called again.
    void release()
    {
        const std::scoped_lock lock(m_mutex);
        m_holding = false;
        m_changed.notify_all();
    }
    // The providers whose sessions the last read brought back.
    std::set<Provider> read()
    {
        const std::scoped_lock lock(m_mutex);
        return m_read;
    }

private:
    // Guards the three values below, which the reading thread and the test thread share.
    std::mutex m_mutex;
    // Serves both directions, "the read has started" and "the read may go on"; each waiter checks
    // its own condition.
    std::condition_variable m_changed;
    bool m_holding = false;
    bool m_started = false;
    std::set<Provider> m_read;
};

// Lists the row ids in the controller's order, so that one comparison covers both which rows are
// shown and how many.
std::vector<std::string> rowIDs(const OfficialHookController& hooks)
{
    std::vector<std::string> ids;
    for (const auto& row : hooks.sessionRows())
        ids.push_back(row.id.toStdString());
    return ids;
}

// Whatever resets one provider's live state while a read is in flight (an apply that succeeded or
// failed, a pause) drops that provider's part of the batch and keeps the others'.
TEST_F(OfficialHookControllerTest, AProviderResetMidReadDropsOnlyThatProvidersResults)
{
    // The three ways to reset Claude Code while a read is in flight. They share one body because
    // the outcome for the rows must be the same.
    enum class Reset
    {
        apply,
        failedApply,
        pause
    };
    for (const Reset reset : {Reset::apply, Reset::failedApply, Reset::pause}) {
        SCOPED_TRACE(static_cast<int>(reset));
        // Each round uses a bundle of its own and not the fixture's, so no connection or queued
        // event is carried over.
        HookBundle bundle;
        HeldRead held;
        OfficialHookController hooks(bundle.location(), false, &currentInstant, {}, held.seam());
        enable(hooks, Provider::claude);
        enable(hooks, Provider::qwen);
        hooks.configure(true, false, true);
        HookBundle::runHook(hooks, bundle.claudeSettings(), "UserPromptSubmit", turn("UserPromptSubmit"));
        HookBundle::runHook(hooks, bundle.testHome() + "/.qwen/settings.json", "UserPromptSubmit",
                            turn("UserPromptSubmit"));
        // The plan must be ready before the read is held, so that only the apply itself falls into
        // the time of the read. A pause needs no plan.
        if (reset != Reset::pause) {
            QCoro::waitFor(hooks.preview(Provider::claude, true, false));
            ASSERT_TRUE(hooks.pendingPlan()) << hooks.error().value_or(QString()).toStdString();
        }
        // One extra newline is enough to make the file differ from the previewed one, so the apply
        // fails.
        if (reset == Reset::failedApply)
            writeFile(bundle.claudeSettings(), readFile(bundle.claudeSettings()) + "\n");

        const std::vector<std::string> qwenOnly{"official-hook:qwen:walk-1"};
        // Armed before pollNow(), or the read could slip through without stopping.
        held.hold();
        QSignalSpy polled(&hooks, &OfficialHookController::pollFinished);
        hooks.pollNow();
        ASSERT_TRUE(held.waitUntilStarted());
        if (reset == Reset::pause)
            QCoro::waitFor(hooks.disconnect(Provider::claude));
        else
            QCoro::waitFor(hooks.applyPending(true));
        // Only the failed apply leaves an error. Checking this shows that each round really took
        // the path it is named for.
        EXPECT_EQ(hooks.error().has_value(), reset == Reset::failedApply);
        held.release();
        // The batch is handed over only after release(), so the reset surely came first.
        ASSERT_TRUE(polled.wait(20000));
        // The batch held both sessions; only Qwen Code's was taken.
        EXPECT_EQ(held.read(), (std::set{Provider::claude, Provider::qwen}));
        EXPECT_EQ(rowIDs(hooks), qwenOnly);

        // Claude Code's boundary moved past its queued event: the next read does not bring it back.
        hooks.pollNow();
        ASSERT_TRUE(polled.wait(20000));
        EXPECT_EQ(held.read(), std::set{Provider::qwen});
        EXPECT_EQ(rowIDs(hooks), qwenOnly);
    }
}

TEST_F(OfficialHookControllerTest, SelectsTheOnlyQuotaSampleAndKeepsAnExplicitChoiceWhileItLasts)
{
    // Added to the controller's clock through the reference in the lambda, which lets the test age
    // all samples without waiting.
    double offset = 0;
    OfficialHookController hooks(m_bundle.location(), false, [&] { return currentInstant() + offset; });
    QCoro::waitFor(hooks.preview(Provider::claude, true, false));
    ASSERT_TRUE(hooks.pendingPlan()) << hooks.error().value_or(QString()).toStdString();
    QCoro::waitFor(hooks.applyPending(true));
    ASSERT_TRUE(hooks.isQuotaEnabled(Provider::claude)) << hooks.error().value_or(QString()).toStdString();
    // Sessions are off and usage is on, so the polls here are about quota samples only.
    hooks.configure(false, true, true);

    const auto settings = nlohmann::json::parse(readFile(m_bundle.claudeSettings()));
    const std::string line = settings["statusLine"]["command"];
    // Plays one status-line call of the agent for the given session: it feeds a rate-limit report
    // to the command that the settings hold.
    const auto report = [&](const std::string& session) {
        // The window resets an hour from now in Unix seconds, so the report is still current when
        // it is read.
        const auto resets = static_cast<long>(unixFromInstant(currentInstant()) + 3600);
        const std::string input = R"({"session_id":")" + session +
                                  R"(","rate_limits":{"five_hour":{"used_percentage":42,"resets_at":)" +
                                  std::to_string(resets) + "}}}";
        QProcess shell;
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromStdString(line)});
        shell.write(input.data(), static_cast<qint64>(input.size()));
        // Sends end of input, so a command that reads its input to the end can finish.
        shell.closeWriteChannel();
        ASSERT_TRUE(shell.waitForFinished(60000));
    };
    // One whole poll, then whether it left `count` samples.
    const auto pollUntilSamples = [&](qsizetype count) {
        // The spy exists before the poll starts, so its signal cannot be missed. A poll that does
        // not finish within 20 s also gives false.
        QSignalSpy polled(&hooks, &OfficialHookController::pollFinished);
        hooks.pollNow();
        return polled.wait(20000) && hooks.quotaSamples().size() == count;
    };

    EXPECT_TRUE(pollUntilSamples(0));
    EXPECT_FALSE(hooks.selectedQuotaID());
    report("first");
    ASSERT_TRUE(pollUntilSamples(1));
    const QString first = QString::fromStdString(hooks.quotaSamples().front().id);
    // A single sample needs no decision, so it is selected without a call to selectQuota().
    EXPECT_EQ(hooks.selectedQuotaID(), first);
    EXPECT_TRUE(hooks.usageSnapshot());

    report("second");
    ASSERT_TRUE(pollUntilSamples(2));
    // The first selection was automatic and not the user's. With two candidates it lapses, and the
    // usage snapshot goes with it.
    EXPECT_FALSE(hooks.selectedQuotaID());
    EXPECT_FALSE(hooks.usageSnapshot());

    // From here the choice is explicit, so the third sample must not disturb it.
    hooks.selectQuota(first);
    EXPECT_EQ(hooks.selectedQuotaID(), first);
    report("third");
    ASSERT_TRUE(pollUntilSamples(3));
    EXPECT_EQ(hooks.selectedQuotaID(), first);
    EXPECT_TRUE(hooks.usageSnapshot());
    // An id that matches no sample clears the selection and does not leave the old one standing.
    hooks.selectQuota(QStringLiteral("quota:unknown"));
    EXPECT_FALSE(hooks.selectedQuotaID());

    // Every sample expires: the choice goes with them.
    hooks.selectQuota(first);
    // Moves the clock 301 seconds ahead. The windows reset only after 3600 seconds, so it is the
    // age of the samples that ends them here.
    offset = 301;
    ASSERT_TRUE(pollUntilSamples(0));
    EXPECT_FALSE(hooks.selectedQuotaID());
    EXPECT_FALSE(hooks.usageSnapshot());
}

TEST_F(OfficialHookControllerTest, AFailedPollShowsEachProvidersMessageAndNeverClearsIt)
{
    auto hooks = controller();
    enable(*hooks, Provider::claude);
    hooks->configure(true, false, true);
    const std::string privateRoot = m_bundle.testHome() + "/official-hooks/private";
    // Cursor's record cannot be verified; Qwen Code's directory is a link.
    ::mkdir((privateRoot + "/cursor").c_str(), 0700);
    // Two different kinds of failure, so that the two messages can be told apart and a mix-up
    // between providers would show.
    writeFile(privateRoot + "/cursor/connection.json", "not json");
    ASSERT_EQ(::symlink("/tmp", (privateRoot + "/qwen").c_str()), 0);
    QSignalSpy polled(hooks.get(), &OfficialHookController::pollFinished);
    hooks->pollNow();
    ASSERT_TRUE(polled.wait(20000));
    // Takes the expected text from the same function that the production code offers, so the test
    // checks which error is reported and not its wording.
    const auto message = [](const std::exception& error) {
        return QString::fromStdString(OfficialHookReads::safeMessage(error));
    };
    const QString unverified = message(AgentConfigError(AgentConfigErrorCase::invalidConfiguration));
    const QString unsafe = message(AgentConfigError(AgentConfigErrorCase::unsafePath));
    EXPECT_EQ(hooks->error(Provider::cursor), unverified);
    EXPECT_EQ(hooks->error(Provider::qwen), unsafe);
    // Claude Code's own connection is sound, so the failures of the others must neither show on it
    // nor disable it.
    EXPECT_FALSE(hooks->error(Provider::claude));
    // The connection check reports the first provider's.
    EXPECT_EQ(hooks->error(), unverified);
    EXPECT_TRUE(hooks->isEnabled(Provider::claude));

    // Clean polls leave each message where it was; an operation on a provider clears its own only.
    ::rename((privateRoot + "/cursor/connection.json").c_str(), (privateRoot + "/cursor.json").c_str());
    ::unlink((privateRoot + "/qwen").c_str());
    // Both causes have been removed by now, yet a poll only adds messages; a clean one does not
    // take them away.
    hooks->pollNow();
    ASSERT_TRUE(polled.wait(20000));
    EXPECT_EQ(hooks->error(Provider::cursor), unverified);
    EXPECT_EQ(hooks->error(Provider::qwen), unsafe);
    // A preview is an operation on Cursor, so it clears Cursor's message and leaves Qwen Code's
    // alone.
    QCoro::waitFor(hooks->preview(Provider::cursor, false, false));
    ASSERT_TRUE(hooks->pendingPlan());
    EXPECT_FALSE(hooks->error(Provider::cursor));
    EXPECT_EQ(hooks->error(Provider::qwen), unsafe);
    hooks->cancelPreview();
    // With Cursor's message gone, the overall error falls to the next provider that still has one.
    EXPECT_EQ(hooks->error(), unsafe);
}

} // namespace

} // namespace officialHookControllerTest
