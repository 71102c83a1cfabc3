/*
 * Checks how the store presents and changes its links to local agents, with fakes in place of the
 * services that would touch the system. A test first arranges a fake or a file on disk, then
 * builds the store over a temporary directory, calls connect, disconnect, refresh or open, and
 * reads back the card, the saved archive or the calls a fake recorded. The fixture hands out parts
 * of one store, so consecutive calls in a test share state, while the table-driven tests build a
 * new store for each row. What must exist before the store is built, such as a damaged archive or
 * a replaced opening service, has to be set up before the first accessor call.
 */
#include "app/store/FerroluneStore.h"
#include "core/navigation/SourceOpenError.h"
#include "core/sessions/common/LocalDirectoryError.h"
#include "core/sessions/common/SessionText.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/Unprivileged.h"
#include "testsupport/store/InertServices.h"
#include "testsupport/store/SessionBuilders.h"
#include "testsupport/store/StoreOverFakes.h"

#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace ferrolune::test::localAgentConnectionsTest {
namespace {

using namespace Qt::StringLiterals;

// Only the three flags are set; the rest of the installation keeps its defaults, so a case can
// show which single finding makes a card count as installed.
AgentInstallation found(bool application, bool command, bool data)
{
    AgentInstallation installation;
    installation.applicationFound = application;
    installation.commandFound = command;
    installation.dataFound = data;
    return installation;
}

// The fields of a composed card a case decides.
struct Card
{
    // A case names only the fields that differ from these defaults. Designated initializers must
    // follow declaration order, so moving a field here can stop the cases below from compiling.
    bool installed = false;
    bool supported = true;
    bool enabled = false;
    bool connected = false;
    bool paused = false;
    std::optional<Instant> lastReadAt = std::nullopt;
    std::optional<QString> error = std::nullopt;
    std::optional<QString> detail = std::nullopt;
    // Only the number of capabilities is compared, so a card that swaps one capability for another
    // still matches.
    qsizetype capabilities = 1;
};

// The values are matched to the fields of Card by position. Five neighbouring fields are bools, so
// two of them in the wrong order would still compile and give misleading results.
Card cardOf(const LocalAgentConnection& connection)
{
    return {connection.isInstalled, connection.isSupported,     connection.isEnabled,
            connection.isConnected, connection.isPaused,        connection.lastReadAt,
            connection.error,       connection.connectedDetail, connection.capabilities.size()};
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Card.
// A missing time prints as -1 and missing text as a dash; this affects only the failure message,
// not the comparison.
void PrintTo(const Card& card, std::ostream* out)
{
    *out << "installed=" << card.installed << " supported=" << card.supported << " enabled=" << card.enabled
         << " connected=" << card.connected << " paused=" << card.paused
         << " lastReadAt=" << card.lastReadAt.value_or(-1)
         << " error=" << card.error.value_or(u"-"_s).toStdString()
         << " detail=" << card.detail.value_or(u"-"_s).toStdString() << " capabilities=" << card.capabilities;
}

// EXPECT_EQ relies on this. A field added to Card must be added here as well, or a difference in
// it would pass unnoticed.
bool operator==(const Card& a, const Card& b)
{
    return a.installed == b.installed && a.supported == b.supported && a.enabled == b.enabled &&
           a.connected == b.connected && a.paused == b.paused && a.lastReadAt == b.lastReadAt &&
           a.error == b.error && a.detail == b.detail && a.capabilities == b.capabilities;
}

// Gives the snapshot exactly one window and leaves its demo flag alone, which is what makes it
// count as readable in the connection check. A test that needs a snapshot without windows clears
// the list afterwards.
UsageSnapshot quota(const AgentProvider& provider)
{
    UsageSnapshot snapshot;
    snapshot.provider = provider;
    snapshot.windows = {
        QuotaWindow{u"week"_s, u"week"_s, 10.0, std::nullopt, std::nullopt, std::nullopt, std::nullopt}};
    return snapshot;
}

// Opens nothing: every opening fails.
class FailingOpeningService final : public SourceOpeningServiceInterface
{
public:
    // An empty action is enough, since open() below ignores its argument.
    SourceOpenAction action(const AgentSession&) const override { return {}; }
    QCoro::Task<void> open(SourceOpenAction) override
    {
        // The co_return after the throw is never reached, but its presence makes this function a
        // coroutine. The exception is therefore kept in the task and surfaces where the task is
        // awaited, not at the call itself.
        throw SourceOpenError(SourceOpenError::Case::unavailable);
        co_return;
    }
};

// Counts openings; each waits until `release` fires.
class HeldOpeningService final : public SourceOpeningServiceInterface
{
public:
    // Both pointers are shared with the test, which has to fire the timer and read the count while
    // the store owns the service.
    HeldOpeningService(std::shared_ptr<QTimer> release, std::shared_ptr<int> opened)
        : m_release(std::move(release)), m_opened(std::move(opened))
    {}
    SourceOpenAction action(const AgentSession&) const override { return {}; }
    QCoro::Task<void> open(SourceOpenAction) override
    {
        // The copy lives in the coroutine frame, so the timer outlasts the wait even if the
        // service is destroyed meanwhile.
        std::shared_ptr<QTimer> release = m_release;
        // Counted before the first suspension. A QCoro task starts running at the call, so the
        // test can read the count straight away without turning the event loop.
        ++*m_opened;
        co_await qCoro(release.get(), &QTimer::timeout);
    }

private:
    std::shared_ptr<QTimer> m_release;
    std::shared_ptr<int> m_opened;
};

class LocalAgentConnectionsTest : public ::testing::Test
{
protected:
    // Each call goes through build(), and the tests rely on getting the same store back: they
    // connect through one call and read the result through the next. The first call fixes the
    // moment of construction, which matters for files that are read at start.
    LocalAgentConnections& agents() { return *fakes.build().localAgentConnections(); }
    SourceOpening& opening() { return *fakes.build().sourceOpening(); }
    QString archiveFile() const
    {
        return QString::fromStdString(directory.file("local-agent-connections.json"));
    }

    // Must stay above fakes. Members are initialised in declaration order, and fakes needs the
    // path; destruction runs the other way, so the store is gone before its directory.
    TemporaryDirectory directory;
    StoreOverFakes fakes{QString::fromStdString(directory.path())};
};

TEST_F(LocalAgentConnectionsTest, CardsAreComposedFromTheSourcesTheStoreOwns)
{
    // Taken from the error itself, so the case checks that the card passes the message through,
    // whatever its wording.
    const QString directoryText = LocalDirectoryError(LocalDirectoryError::Case::accessDenied).message();
    const struct
    {
        const char* name;
        AgentProvider provider;
        // Handed to localConnection(). The two credential-file cases differ only in this flag:
        // with true the card says installed, with false the same file leaves it not installed.
        bool inspect;
        // Runs after the store is built, because several cases reach into f.store(). The card is
        // composed afterwards and so sees the changed fakes.
        std::function<void(StoreOverFakes&)> setUp;
        Card expected;
    } cases[] = {
        {"unknown directory agent",
         AgentProvider::geminiCLI,
         true,
         [](StoreOverFakes&) {},
         {.detail = u"已连接 · 账户额度"_s}},
        {"Kimi quota only",
         AgentProvider::kimiCode,
         true,
         [](StoreOverFakes& f) {
             // With quota as the only source, its error and its read time of 50 go straight to the
             // card.
             f.accountUsage->currentStates[AgentProvider::kimiCode] = {
                 true, false, 50.0, u"quota failed"_s, quota(AgentProvider::kimiCode), std::nullopt};
         },
         {.enabled = true,
          .connected = true,
          .lastReadAt = 50.0,
          .error = u"quota failed"_s,
          .detail = u"已连接 · 账户额度"_s}},
        {"Kimi directory and quota",
         AgentProvider::kimiCode,
         true,
         [](StoreOverFakes& f) {
             // Both sources are connected here. The card takes the time 60 rather than 40, and the
             // quota error is not shown, unlike in the case above.
             f.directory->currentStates[AgentProvider::kimiCode] = {
                 true, false, true, {}, 40.0, std::nullopt, 0, false, std::nullopt};
             f.accountUsage->currentStates[AgentProvider::kimiCode] = {
                 true, false, 60.0, u"quota failed"_s, quota(AgentProvider::kimiCode), std::nullopt};
         },
         {.enabled = true, .connected = true, .lastReadAt = 60.0, .detail = u"已连接 · 目录与额度"_s}},
        {"directory error while connected",
         AgentProvider::claude,
         true,
         [](StoreOverFakes& f) {
             // An error does not undo the connection: the card stays connected, keeps the read
             // time of 40 and shows the message beside the detail text.
             f.directory->currentStates[AgentProvider::claude] = {
                 true, false, true,
                 {},   40.0,  LocalDirectoryError(LocalDirectoryError::Case::accessDenied),
                 0,    false, std::nullopt};
         },
         {.enabled = true,
          .connected = true,
          .lastReadAt = 40.0,
          .error = directoryText,
          .detail = u"已连接 · 只读目录"_s}},
        {"connect not saved",
         AgentProvider::claude,
         true,
         [](StoreOverFakes& f) {
             // The unsaved flag outranks this error: the card shows the text about the preference
             // that could not be saved, not the access message.
             f.directory->currentStates[AgentProvider::claude].error =
                 LocalDirectoryError(LocalDirectoryError::Case::accessDenied);
             // The flag has three states. True means that a connect was not saved, false, as in
             // the next case, that a disconnect was not saved, and unset that there is nothing to
             // report.
             f.directory->currentStates[AgentProvider::claude].unsaved = true;
         },
         {.error = u"连接偏好无法保存，请检查本机存储后重试。"_s, .detail = u"已连接 · 账户额度"_s}},
        {"disconnect not saved",
         AgentProvider::claude,
         true,
         [](StoreOverFakes& f) { f.directory->currentStates[AgentProvider::claude].unsaved = false; },
         {.error = u"读取已停止，但断开偏好未能保存；重开可能恢复，请检查本机存储。"_s,
          .detail = u"已连接 · 账户额度"_s}},
        {"Kimi credential file, inspected",
         AgentProvider::kimiCode,
         true,
         [](StoreOverFakes& f) { f.accountUsage->available = {AgentProvider::kimiCode}; },
         {.installed = true, .detail = u"已连接 · 账户额度"_s}},
        {"Kimi credential file, not inspected",
         AgentProvider::kimiCode,
         false,
         [](StoreOverFakes& f) { f.accountUsage->available = {AgentProvider::kimiCode}; },
         {.detail = u"已连接 · 账户额度"_s}},
        {"enabled directory agent, sessions off",
         AgentProvider::claude,
         true,
         [](StoreOverFakes& f) {
             // Claude depends on sessions alone. With sessions off and usage on, the enabled card
             // is paused.
             f.directory->currentStates[AgentProvider::claude].enabled = true;
             f.store().observationLifecycle()->configureObservation(false, true, 60);
         },
         {.enabled = true, .paused = true, .detail = u"已连接 · 账户额度"_s}},
        {"Kimi, sessions off, usage on",
         AgentProvider::kimiCode,
         true,
         [](StoreOverFakes& f) {
             // The same flags as for Claude give a different result: Kimi also reads quota, so
             // usage being on keeps the card from pausing.
             f.directory->currentStates[AgentProvider::kimiCode].enabled = true;
             f.store().observationLifecycle()->configureObservation(false, true, 60);
         },
         {.enabled = true, .detail = u"已连接 · 账户额度"_s}},
        {"Kimi, both off",
         AgentProvider::kimiCode,
         true,
         [](StoreOverFakes& f) {
             // Only with sessions and usage both off does Kimi have nothing left to read, and the
             // card pauses.
             f.directory->currentStates[AgentProvider::kimiCode].enabled = true;
             f.store().observationLifecycle()->configureObservation(false, false, 60);
         },
         {.enabled = true, .paused = true, .detail = u"已连接 · 账户额度"_s}},
        {"suspended",
         AgentProvider::geminiCLI,
         true,
         [](StoreOverFakes& f) {
             // Sleep pauses an enabled agent although no case step has turned sessions or usage
             // off.
             f.directory->currentStates[AgentProvider::geminiCLI].enabled = true;
             f.store().observationLifecycle()->handleSystemSleep();
         },
         {.enabled = true, .paused = true, .detail = u"已连接 · 账户额度"_s}},
        {"Codex data folder only",
         AgentProvider::codex,
         true,
         [](StoreOverFakes& f) {
             // A data folder alone does not make Codex installed; the next case shows that the
             // command alone does. The unsupported agent at the end of the table is judged
             // differently, as there a data folder is enough.
             f.directory->currentInstallations[AgentProvider::codex] = found(false, false, true);
         },
         {.capabilities = 5}},
        {"Codex command",
         AgentProvider::codex,
         true,
         [](StoreOverFakes& f) {
             f.directory->currentInstallations[AgentProvider::codex] = found(false, true, false);
         },
         {.installed = true, .capabilities = 5}},
        {"unsupported agent",
         AgentProvider::doubao,
         true,
         [](StoreOverFakes& f) {
             f.directory->currentInstallations[AgentProvider::doubao] = found(false, false, true);
             LocalAgentConnection stored(AgentProvider::doubao);
             // This agent's enabled flag comes from a stored connection, not from the directory
             // states used above.
             stored.isEnabled = true;
             f.store().localAgentConnections()->setLocalConnection(stored);
             // Suspends the store to show that an unsupported agent is not marked paused, even
             // though it is enabled.
             f.store().observationLifecycle()->handleSystemSleep();
         },
         {.installed = true, .supported = false, .enabled = true, .capabilities = 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory and store for each case keep saved preferences and suspended observation
        // from reaching the next one. The directory is declared first so that it outlives the
        // store.
        TemporaryDirectory data;
        StoreOverFakes store(QString::fromStdString(data.path()));
        store.build();
        c.setUp(store);
        EXPECT_EQ(cardOf(store.store().localAgentConnections()->localConnection(c.provider, c.inspect)),
                  c.expected);
    }
}

TEST_F(LocalAgentConnectionsTest, ConnectionCheckWritesFlagsCountsAndCodesOnly)
{
    // Kimi is the only hook provider switched on, so its line in the expected text must differ
    // from those of the other official providers.
    fakes.officialHooks->enabled = {AgentHookProvider::kimi};
    fakes.officialHooks->quotaEnabled = {AgentHookProvider::kimi};
    // Only an event received by now and not yet expired counts, as for its phase.
    AgentHookSessionObservation fresh;
    // Three events test the limits of the window at time t. The first, received at t and expiring
    // at t + 10, counts. The second expires exactly at t and does not, so the end is exclusive.
    // The third is received at t + 1 and does not count yet. The result is freshEvents=1.
    fresh.provider = AgentHookProvider::kimi;
    fresh.receivedAt = fakes.clock->now();
    fresh.expiresAt = fakes.clock->now() + 10;
    AgentHookSessionObservation stale = fresh;
    stale.expiresAt = fakes.clock->now();
    AgentHookSessionObservation ahead = fresh;
    ahead.receivedAt = fakes.clock->now() + 1;
    fakes.officialHooks->seen = {fresh, stale, ahead};
    fakes.build();
    agents().copyAgentConnectionCheck();

    // The cast holds because the fakes supply a recording clipboard; it is unchecked, so replacing
    // that service with another type would break this line.
    const QStringList copied =
        static_cast<RecordingClipboard*>(fakes.store().services().clipboard.get())->copied;
    ASSERT_EQ(copied.size(), 1);
    const QStringList lines = copied.first().split(u'\n');
    // A heading, the resolver line and the eleven lines compared below make thirteen. The
    // assertion must come first, since the indexing after it would otherwise run past a shorter
    // list.
    ASSERT_EQ(lines.size(), 13);
    EXPECT_EQ(lines[0], u"Ferrolune connection check v1"_s);
    // Only the two ends of this line are compared; what the resolver found in between is left
    // open.
    EXPECT_TRUE(lines[1].startsWith(u"codexResolver: applicationFound="_s)) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(u"; lastIssue=none"_s)) << lines[1].toStdString();
    // The copied text is meant to be passed on, so the path of the home directory must not appear
    // in it.
    EXPECT_FALSE(copied.first().contains(SessionText::systemHome()));
    EXPECT_EQ(lines.mid(2),
              (QStringList{
                  u"codex-runtime: health=stopped; watched=0; fresh=0; issue=none"_s,
                  u"codex: enabled=false; connected=false; issue=false; quotaReadable=false"_s,
                  u"workbuddy: enabled=false; connected=false; issue=false; quotaReadable=false"_s,
                  u"kimi-code: enabled=false; connected=false; issue=false; quotaReadable=false"_s,
                  u"claude-official: enabled=false; quotaOptIn=false; freshEvents=0; issue=false"_s,
                  u"cursor-official: enabled=false; quotaOptIn=false; freshEvents=0; issue=false"_s,
                  u"qwen-official: enabled=false; quotaOptIn=false; freshEvents=0; issue=false"_s,
                  u"qoder-official: enabled=false; quotaOptIn=false; freshEvents=0; issue=false"_s,
                  u"kimi-official: enabled=true; quotaOptIn=true; freshEvents=1; issue=false"_s,
                  u"codebuddy-official: enabled=false; quotaOptIn=false; freshEvents=0; issue=false"_s,
                  u"opencode-server: enabled=false; version=unknown; issue=false"_s,
              }));
}

TEST_F(LocalAgentConnectionsTest, QuotaIsReadableOnlyForRealSnapshotsWithWindows)
{
    fakes.build();
    // Demo mode lists a Codex quota with windows: not a real one.
    const QList<UsageSnapshot>& usage = fakes.store().sessionSources()->usage();
    // Confirms the starting point: a Codex quota with windows is present and marked as demo.
    // Without this, the false below could simply mean that there was no quota at all.
    ASSERT_TRUE(std::any_of(usage.cbegin(), usage.cend(), [](const UsageSnapshot& snapshot) {
        return snapshot.provider == AgentProvider::codex && snapshot.isDemo && !snapshot.windows.isEmpty();
    }));
    EXPECT_TRUE(agents().agentConnectionCheck().contains(
        u"codex: enabled=false; connected=false; issue=false; quotaReadable=false"_s));

    UsageSnapshot windowless = quota(AgentProvider::workBuddy);
    windowless.windows.clear();
    // Publishing ends demo mode and supplies one snapshot with a window and one without. Kimi
    // becomes readable although it is not enabled, so the flag follows the data and not the
    // connection; WorkBuddy stays unreadable for lack of a window.
    fakes.accountUsage->publishSnapshots({quota(AgentProvider::kimiCode), windowless});
    ASSERT_FALSE(fakes.store().sessionSources()->showingDemoData());
    const QString check = agents().agentConnectionCheck();
    EXPECT_TRUE(
        check.contains(u"kimi-code: enabled=false; connected=false; issue=false; quotaReadable=true"_s));
    EXPECT_TRUE(
        check.contains(u"workbuddy: enabled=false; connected=false; issue=false; quotaReadable=false"_s));
}

TEST_F(LocalAgentConnectionsTest, DisconnectingADirectoryAgentStopsWhatBelongsToIt)
{
    const struct
    {
        AgentProvider provider;
        QList<AgentHookProvider> hooks;
        // Unset means that the fake was never told to switch the Kimi quota, which is different
        // from being told to switch it off. Only the Kimi row expects false.
        std::optional<bool> kimiQuota;
        int openCodeDisconnects;
        // Holds the arguments of the recorded calls, so an empty list means that the harness was
        // left alone.
        QList<bool> harnessDisconnects;
    } cases[] = {
        {AgentProvider::kimiCode, {AgentHookProvider::kimi}, false, 0, {}},
        {AgentProvider::qwenCode, {AgentHookProvider::qwen}, std::nullopt, 0, {}},
        {AgentProvider::openCode, {}, std::nullopt, 1, {}},
        {AgentProvider::deepSeekHarness, {}, std::nullopt, 0, {true}},
        {AgentProvider::geminiCLI, {}, std::nullopt, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.provider.rawValue().toStdString());
        TemporaryDirectory data;
        StoreOverFakes store(QString::fromStdString(data.path()));
        // Enabled before the store is built, so the disconnect has something to turn off and the
        // first expectation means something.
        store.directory->currentStates[c.provider].enabled = true;
        store.build().localAgentConnections()->disconnectLocalAgent(c.provider);
        StoreOverFakes::settle();
        EXPECT_FALSE(store.directory->currentStates[c.provider].enabled);
        // Each row checks all four neighbours, not only its own. This catches a disconnect that
        // also stops something belonging to another agent.
        EXPECT_EQ(store.officialHooks->disconnected, c.hooks);
        EXPECT_EQ(store.accountUsage->kimiEnabled, c.kimiQuota);
        EXPECT_EQ(store.openCode->disconnects, c.openCodeDisconnects);
        EXPECT_EQ(store.harness->disconnected, c.harnessDisconnects);
    }
}

TEST_F(LocalAgentConnectionsTest, ConnectingADirectoryAgentEndsDemoMode)
{
    // These sessions wait in the fake until connecting ends demo mode. The last check then finds
    // exactly this one, so no demo session is left mixed in.
    fakes.directory->currentSessions = {makeSession(u"claude"_s, 10)};
    agents().connectLocalAgent(AgentProvider::kimiCode);
    EXPECT_TRUE(fakes.directory->currentStates[AgentProvider::kimiCode].enabled);
    // Connecting Kimi turns on its quota along with its directory.
    EXPECT_EQ(fakes.accountUsage->kimiEnabled, true);
    EXPECT_FALSE(fakes.store().sessionSources()->showingDemoData());
    EXPECT_EQ(sessionIDs(fakes.store().sessionSources()->sessions()), QStringList{u"claude"_s});
}

TEST_F(LocalAgentConnectionsTest, WorkBuddyConnectsSavesAndDisconnectsKeepingSessions)
{
    agents().connectLocalAgent(AgentProvider::workBuddy);
    EXPECT_EQ(fakes.accountUsage->workBuddyEnabled, true);
    // Loaded again from the file, so this proves the preference was written and not merely held in
    // memory.
    EXPECT_TRUE(LocalAgentArchive::load(archiveFile()).enabled);
    LocalAgentConnection card = agents().localConnection(AgentProvider::workBuddy, true);
    EXPECT_TRUE(card.isEnabled);
    EXPECT_TRUE(card.isConnected);
    EXPECT_EQ(card.capabilities.size(), 5);

    agents().disconnectLocalAgent(AgentProvider::workBuddy);
    EXPECT_EQ(fakes.accountUsage->workBuddyEnabled, false);
    EXPECT_FALSE(LocalAgentArchive::load(archiveFile()).enabled);
    card = agents().localConnection(AgentProvider::workBuddy, true);
    EXPECT_FALSE(card.isEnabled);
    EXPECT_FALSE(card.isConnected);
    // A disconnect that was saved leaves no message; the text about an unsaved preference appears
    // only when the write fails.
    EXPECT_FALSE(card.error);
}

TEST_F(LocalAgentConnectionsTest, ALinkedArchiveRefusesTheConnectAndLeavesTheArchiveOff)
{
    // Builds the store while there is no archive yet, so the link is first met by the connect and
    // not during construction.
    agents();
    TemporaryDirectory elsewhere;
    const QString target = QString::fromStdString(elsewhere.file("target.json"));
    // Valid JSON with known content, so that a write passing through the link would show up in the
    // last check.
    writeFile(target.toStdString(), "{}");
    ASSERT_TRUE(QFile::link(target, archiveFile()));

    agents().connectLocalAgent(AgentProvider::workBuddy);
    EXPECT_EQ(agents().localConnection(AgentProvider::workBuddy, true).error,
              u"连接偏好无法保存，请检查本机存储后重试。"_s);
    // The failed save must not leave the connection on in memory, or the card and the disk would
    // disagree after a restart.
    EXPECT_FALSE(fakes.store().workBuddySource()->archive().enabled);
    // Accepts both a fake that was never told anything and one that was told to stay off.
    EXPECT_FALSE(fakes.accountUsage->workBuddyEnabled.value_or(false));
    EXPECT_EQ(readFile(target.toStdString()), "{}");
}

TEST_F(LocalAgentConnectionsTest, AnUnwritableDataDirectoryRefusesTheConnect)
{
    TemporaryDirectory data;
    // Has to happen before the lambda runs, because only the owner of a directory, or root, may
    // change its mode.
    handToUnprivileged(data.path());
    runUnprivileged([&] {
        // Mode 0500 leaves the owner able to list and enter the directory but not to create files
        // in it. Root is not bound by these bits, which is why the body runs unprivileged.
        ASSERT_EQ(::chmod(data.path().c_str(), 0500), 0);
        {
            // The inner block destroys the store before the mode is set back to 0700, so nothing
            // it does on the way out can succeed in writing. The wider mode then lets the
            // directory be removed.
            StoreOverFakes store(QString::fromStdString(data.path()));
            LocalAgentConnections& connections = *store.build().localAgentConnections();
            connections.connectLocalAgent(AgentProvider::workBuddy);
            EXPECT_EQ(connections.localConnection(AgentProvider::workBuddy, true).error,
                      u"连接偏好无法保存，请检查本机存储后重试。"_s);
            EXPECT_FALSE(store.store().workBuddySource()->archive().enabled);
            EXPECT_FALSE(QFile::exists(QString::fromStdString(data.file("local-agent-connections.json"))));
        }
        ::chmod(data.path().c_str(), 0700);
    });
}

TEST_F(LocalAgentConnectionsTest, ADamagedArchiveBlocksEveryWriteForTheRun)
{
    // Written before the first call of agents(), so the store meets the damaged file when it
    // starts.
    writeFile(archiveFile().toStdString(), "{not json");
    agents();
    const QString damaged = u"本机连接档案损坏，原文件已保留，修复前不会覆盖。"_s;
    EXPECT_EQ(agents().localConnection(AgentProvider::workBuddy, true).error, damaged);

    agents().connectLocalAgent(AgentProvider::workBuddy);
    EXPECT_FALSE(fakes.store().workBuddySource()->archive().enabled);
    // The connect was refused, yet the card keeps the message about damage instead of the general
    // one about saving, as that names the actual cause.
    EXPECT_EQ(agents().localConnection(AgentProvider::workBuddy, true).error, damaged);

    agents().refreshLocalAgent(AgentProvider::workBuddy);
    // Damage blocks saving, not reading: a refresh still reaches the usage controller.
    EXPECT_EQ(fakes.accountUsage->refreshed, QList<AgentProvider>{AgentProvider::workBuddy});

    agents().disconnectLocalAgent(AgentProvider::workBuddy);
    // Disconnecting stops the reading even though the choice cannot be stored, so the message
    // changes to warn that the connection may come back at the next start.
    EXPECT_EQ(agents().localConnection(AgentProvider::workBuddy, true).error,
              u"读取已停止，但断开偏好未能保存；重开可能恢复，请检查本机存储。"_s);
    EXPECT_EQ(readFile(archiveFile().toStdString()), "{not json");
}

TEST_F(LocalAgentConnectionsTest, OpeningKimiCodeGoesToItsWebConsole)
{
    opening().openLocalAgent(AgentProvider::kimiCode);
    // This agent has no page to open. The single recorded address below therefore belongs to Kimi,
    // and the call leaves no trace.
    opening().openLocalAgent(AgentProvider::doubao);
    const auto* opener = static_cast<RecordingUrlOpener*>(fakes.store().services().urlOpener.get());
    ASSERT_EQ(opener->opened.size(), 1);
    EXPECT_EQ(opener->opened.first().scheme(), u"https"_s);
    EXPECT_EQ(opener->opened.first().path(), u"/code/console"_s);
}

TEST_F(LocalAgentConnectionsTest, AFailedCodexOpeningShowsItsOwnText)
{
    // The factory has to be replaced before opening() builds the store.
    fakes.services().sourceOpeningService = [](std::optional<AgentProvider>) {
        return std::make_unique<FailingOpeningService>();
    };
    opening().openLocalAgent(AgentProvider::codex);
    StoreOverFakes::settle();
    // The text names Codex and does not come from the thrown error. The opening flag must drop as
    // well, or later openings would be ignored as if this one were still running.
    EXPECT_EQ(fakes.store().sourceOpening()->sourceOpenError(), u"未能打开 Codex，请检查应用后重试。"_s);
    EXPECT_FALSE(fakes.store().sourceOpening()->sourceIsOpening());
}

TEST_F(LocalAgentConnectionsTest, ASecondCodexOpeningWhileOneRunsIsIgnored)
{
    auto release = std::make_shared<QTimer>();
    // Fires once, and only when the test starts it, so the first opening stays in progress for as
    // long as the checks need.
    release->setSingleShot(true);
    auto opened = std::make_shared<int>(0);
    fakes.services().sourceOpeningService = [release, opened](std::optional<AgentProvider>) {
        return std::make_unique<HeldOpeningService>(release, opened);
    };
    opening().openLocalAgent(AgentProvider::codex);
    opening().openLocalAgent(AgentProvider::codex);
    // The first call has counted itself and is waiting on the timer; the second must return
    // without reaching the service, so the count is 1 and not 2.
    EXPECT_EQ(*opened, 1);
    EXPECT_TRUE(fakes.store().sourceOpening()->sourceIsOpening());

    // Created while the opening is in progress, so the next change it sees is the end. The zero
    // timer can fire only once wait() turns the event loop, so the signal cannot be missed.
    QSignalSpy ended(fakes.store().sourceOpening(), &SourceOpening::sourceIsOpeningChanged);
    release->start(0);
    ASSERT_TRUE(ended.wait(5000));
    EXPECT_FALSE(fakes.store().sourceOpening()->sourceOpenError());
}

} // namespace
} // namespace ferrolune::test::localAgentConnectionsTest
