/*
 * Checks what a store holds right after it is built from the files in its data directory and from
 * the scripted imported sessions, and what changes once the Codex cache has arrived. Files and
 * fakes are prepared before `build`, because the workspace and the imported sessions have taken
 * effect when it returns. The cache is loaded in the background, so the tests about its content
 * wait for it, and one test terminates the store before it can be applied. Page names and the
 * lifetime of a toast are covered at the end.
 */
#include "core/json/JsonText.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/store/SessionBuilders.h"
#include "testsupport/store/StoreOverFakes.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ferrolune::storeConstructionTest {
namespace {

using namespace Qt::StringLiterals;
using test::makeSession;
using test::readFile;
using test::sessionIDs;
using test::TemporaryDirectory;
using test::writeFile;

class StoreConstructionTest : public ::testing::Test
{
protected:
    // Stands before the fakes because they take its path when they are constructed, and so that it
    // is still there while they are destroyed.
    TemporaryDirectory directory;
    StoreOverFakes fakes{QString::fromStdString(directory.path())};
};

TEST_F(StoreConstructionTest, FirstRunWritesTheDemoRecordsAndStartsInDemoMode)
{
    FerroluneStore& store = fakes.build();

    // The test puts no file there, so what is read here was written while the store was being
    // built.
    const auto written = nlohmann::json::parse(readFile(directory.file("workspace.json")));
    EXPECT_EQ(written["schemaVersion"], 1);
    // Compared with the store's own list instead of a fixed number, so the set of demo records can
    // change without touching this test.
    EXPECT_EQ(written["records"].size(), static_cast<size_t>(store.continuityRecords()->records().size()));
    EXPECT_FALSE(written["records"].empty());
    for (const auto& record : written["records"])
        EXPECT_TRUE(record["isDemo"].get<bool>());
    // The whole object is compared, so an additional preference key would fail the test as well as
    // a wrong value.
    EXPECT_EQ(written["preferences"], (nlohmann::json{{"remindersEnabled", true},
                                                      {"quietHoursEnabled", true},
                                                      {"quietStartHour", 22},
                                                      {"quietEndHour", 9}}));

    EXPECT_TRUE(store.sessionSources()->showingDemoData());
    EXPECT_EQ(store.page(), WorkbenchPage::usage);
    EXPECT_EQ(store.sessionSources()->sessionFilter(), u"全部"_s);
    EXPECT_EQ(store.continuityRecords()->continuityFilter(), u"闲置项目"_s);
    EXPECT_FALSE(store.continuityRecords()->storageError());
    ASSERT_FALSE(store.sessionSources()->sessions().isEmpty());
    EXPECT_EQ(store.sessionSources()->selectedSessionID(), store.sessionSources()->sessions().first().id);
    EXPECT_EQ(store.continuityRecords()->selectedRecordID(), store.continuityRecords()->records().first().id);
    // Nothing is activated before the shell configures observation.
    EXPECT_TRUE(fakes.accountUsage->configured.isEmpty());
    EXPECT_TRUE(fakes.directory->configured.isEmpty());
    EXPECT_EQ(fakes.directory->scans, 1);
    EXPECT_EQ(fakes.accountUsage->refreshAllCalls, 1);
    EXPECT_EQ(fakes.accountUsage->workBuddyEnabled, false);

    // The flag is checked on both sides of the wait: true while the load started by `build` is
    // pending, false once its outcome has been taken.
    EXPECT_TRUE(store.codexConnection()->codexIsRefreshing());
    ASSERT_TRUE(fakes.waitForCacheLoad());
    EXPECT_FALSE(store.codexConnection()->codexIsRefreshing());
    EXPECT_TRUE(store.codexConnection()->cacheLoaded());
}

TEST_F(StoreConstructionTest, AnUnreadableWorkspaceKeepsItsBytesAndShowsReadOnlyExamples)
{
    // The text breaks off inside the records array, so it cannot be parsed.
    const std::string corrupt = "{\"schemaVersion\": 1, \"records\": [";
    writeFile(directory.file("workspace.json"), corrupt);

    FerroluneStore& store = fakes.build();

    // The examples shown instead must not be written out as on a first run, or the user's damaged
    // file would be lost.
    EXPECT_EQ(readFile(directory.file("workspace.json")), corrupt);
    const std::optional<QString> error = store.continuityRecords()->storageError();
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->startsWith(u"本地记录无法读取，已保留原文件。当前以只读示例展示："_s))
        << error->toStdString();
    EXPECT_TRUE(error->endsWith(u"本地记录无法读取，原文件已保留。请先保留备份，再处理损坏的记录。"_s));
    ASSERT_FALSE(store.continuityRecords()->records().isEmpty());
    EXPECT_TRUE(store.continuityRecords()->records().first().isDemo);
}

TEST_F(StoreConstructionTest, AStoredWorkspaceIsLoaded)
{
    // Three of the four preferences differ from those of a first run (false, 23 and 7 instead of
    // true, 22 and 9), so falling back to the defaults would be noticed.
    writeFile(directory.file("workspace.json"), R"({"schemaVersion": 1, "records": [],
        "preferences": {"remindersEnabled": false, "quietHoursEnabled": true, "quietStartHour": 23, "quietEndHour": 7}})");

    FerroluneStore& store = fakes.build();

    // An empty list is a valid workspace. It stays empty instead of being filled with demo
    // records, and therefore nothing is selected.
    EXPECT_TRUE(store.continuityRecords()->records().isEmpty());
    EXPECT_EQ(store.continuityRecords()->preferences(), (UserPreferences{false, true, 23, 7}));
    EXPECT_FALSE(store.continuityRecords()->selectedRecordID());
    // Demo mode is not the workspace's to decide.
    EXPECT_TRUE(store.sessionSources()->showingDemoData());
}

// One row of the table below: the workspace file and the import result the store starts from,
// followed by what it must show.
struct ImportedCase
{
    // Becomes part of the test's name, so it has to be unique in the table and made of letters,
    // digits and underscores.
    const char* name;
    std::string workspace; // empty: no file
    ImportedLoad load;
    bool demo;
    QStringList sessions; // empty with demo: the demo sessions
    // In the rows below this is the opposite of `demo`: the demo data brings usage with it,
    // imported sessions alone bring none.
    bool usageEmpty;
};

class ImportedLoadTest : public ::testing::TestWithParam<ImportedCase>
{};

// Holds a single record that is not a demo. That is what separates the two unreadable rows: with
// it the store leaves demo mode, without it the store stays there.
const std::string realRecordWorkspace =
    R"({"schemaVersion": 1, "records": [{"id": "r1", "title": "t", "goal": "g",
    "lastProgress": "p", "decisions": [], "pendingItems": [], "sourceSessionIDs": [], "evidence": "userConfirmed",
    "state": "active", "savedAt": 0, "lastProgressAt": 0, "remindAt": null, "isDemo": false}],
    "preferences": {"remindersEnabled": true, "quietHoursEnabled": true, "quietStartHour": 22, "quietEndHour": 9}})";

TEST_P(ImportedLoadTest, DecidesDemoModeAndTheLists)
{
    const ImportedCase& c = GetParam();
    TemporaryDirectory directory;
    // Without a file the store goes through a first run and writes demo records, which is what the
    // row with demo records relies on.
    if (!c.workspace.empty())
        writeFile(directory.file("workspace.json"), c.workspace);
    StoreOverFakes fakes(QString::fromStdString(directory.path()));
    *fakes.importedLoad = c.load;

    FerroluneStore& store = fakes.build();

    const SessionSources& sources = *store.sessionSources();
    EXPECT_EQ(sources.showingDemoData(), c.demo);
    if (c.demo) {
        EXPECT_FALSE(sources.sessions().isEmpty());
        EXPECT_TRUE(sources.sessions().first().isDemo);
    } else {
        EXPECT_EQ(sessionIDs(sources.sessions()), c.sessions);
        // The first session is selected, and an empty list must leave the selection unset. The
        // check also keeps `first` from being called on an empty list.
        EXPECT_EQ(sources.selectedSessionID(),
                  c.sessions.isEmpty() ? std::nullopt : std::optional<QString>(c.sessions.first()));
    }
    EXPECT_EQ(sources.usage().isEmpty(), c.usageEmpty);
    // The import error follows the load alone, whether or not the store ends up in demo mode.
    EXPECT_EQ(store.conversationFiles()->importStorageError().has_value(), c.load.unreadable);
}

// A readable archive decides by its own demo flag: the last row imports session a, yet the demo
// sessions are shown because the flag is still true. An unreadable archive ends demo mode if the
// workspace holds a real record, and the lists are then empty. Without an archive or a real record
// the demo stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportedLoadTest,
    ::testing::Values(
        ImportedCase{
            "DemoOffWithTwoSessions",
            "",
            {ImportedSessionArchive{1, {makeSession(u"a"_s, 20), makeSession(u"b"_s, 10)}, false}, false},
            false,
            {u"a"_s, u"b"_s},
            true},
        ImportedCase{"UnreadableWithARealRecord", realRecordWorkspace, {std::nullopt, true}, false, {}, true},
        ImportedCase{"UnreadableWithDemoRecordsOnly", "", {std::nullopt, true}, true, {}, false},
        ImportedCase{"NoFile", "", {}, true, {}, false},
        ImportedCase{"DemoStillChosen",
                     "",
                     {ImportedSessionArchive{1, {makeSession(u"a"_s, 20)}, true}, false},
                     true,
                     {},
                     false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(StoreConstructionTest, AnEnabledDirectoryConnectionEndsDemoModeEvenWithoutSessions)
{
    // Set before `build`, which decides about demo mode. Being enabled is enough: there are no
    // sessions to show, and the lists become empty instead of keeping the demo data.
    fakes.directory->currentStates[AgentProvider::claude].enabled = true;

    FerroluneStore& store = fakes.build();

    EXPECT_FALSE(store.sessionSources()->showingDemoData());
    EXPECT_TRUE(store.sessionSources()->sessions().isEmpty());
    EXPECT_TRUE(store.sessionSources()->usage().isEmpty());
}

TEST_F(StoreConstructionTest, TerminationBeforeTheCacheLoadReturnsDropsIt)
{
    // A corrupt cache would set the connection error if its result were applied.
    writeFile(directory.file("codex-connection.json"), "{");
    FerroluneStore& store = fakes.build();
    // Nothing between `build` and this call processes events, so a result handed over through the
    // event loop can arrive only after termination has begun.
    store.observationLifecycle()->prepareForTermination();
    // The load's own thread answers within this; nothing else marks a dropped result.
    QDeadlineTimer deadline(300);
    // Events must be processed for the whole time. If the loop merely slept, a late result would
    // stay undelivered and the checks below would prove nothing.
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    EXPECT_FALSE(store.codexConnection()->cacheLoaded());
    EXPECT_FALSE(store.codexConnection()->codexConnectionError());
    EXPECT_EQ(store.codexConnection()->generation(), 1);
}

TEST_F(StoreConstructionTest, ACorruptCodexCacheIsKeptAndReported)
{
    // Cut off in the middle of a literal, so parsing fails although the start looks valid.
    const std::string corrupt = "{\"schemaVersion\": 1, \"enabled\": tru";
    writeFile(directory.file("codex-connection.json"), corrupt);
    FerroluneStore& store = fakes.build();
    ASSERT_TRUE(fakes.waitForCacheLoad());

    const CodexConnection& codex = *store.codexConnection();
    EXPECT_EQ(codex.codexConnectionError(), u"已保存的 Codex 内容暂时无法读取，原文件已保留。"_s);
    EXPECT_EQ(codex.cacheError(), codex.codexConnectionError());
    EXPECT_FALSE(codex.codexIsRefreshing());
    EXPECT_FALSE(codex.archiveEnabled());
    EXPECT_TRUE(store.sessionSources()->showingDemoData());
    EXPECT_EQ(readFile(directory.file("codex-connection.json")), corrupt);
    // Quitting has nothing of that file to flush.
    EXPECT_TRUE(QCoro::waitFor(store.observationLifecycle()->prepareForTerminationAfterSaving(5)));
    // Compared a second time because saving on the way out is another moment at which the file
    // could be overwritten.
    EXPECT_EQ(readFile(directory.file("codex-connection.json")), corrupt);
}

TEST_F(StoreConstructionTest, ACachedCodexOverviewEndsDemoModeWithoutItsQuota)
{
    CodexConnectionArchive cached;
    // Stored as running, so the unknown phase checked below cannot have come from the file.
    cached.sessions = {makeSession(u"codex-live:00000000-0000-4000-8000-000000000001"_s, 30,
                                   AgentProvider::codex, SessionPhase::running)};
    cached.usage = UsageSnapshot{AgentProvider::codex, u"cached"_s, {}, 5, {5}, 30, false, std::nullopt};
    cached.lastReadAt = 30;
    writeFile(directory.file("codex-connection.json"), dumpJson(encodeJson(cached)));
    FerroluneStore& store = fakes.build();
    ASSERT_TRUE(fakes.waitForCacheLoad());

    const SessionSources& sources = *store.sessionSources();
    EXPECT_FALSE(sources.showingDemoData());
    ASSERT_EQ(sessionIDs(sources.sessions()), QStringList{cached.sessions.first().id});
    // No live activity is known yet, whatever the cache stored.
    EXPECT_EQ(sources.sessions().first().phase, SessionPhase::unknown);
    // The demo sessions have left the list, so the selection moves to the cached session.
    EXPECT_EQ(sources.selectedSessionID(), cached.sessions.first().id);
    // The file does contain usage, so its absence here means that the store left it out on purpose
    // while it kept the read time.
    EXPECT_FALSE(store.codexConnection()->archiveUsage());
    EXPECT_EQ(store.codexConnection()->codexLastReadAt(), 30);
}

TEST_F(StoreConstructionTest, ADisabledEmptyCodexCacheLeavesDemoMode)
{
    CodexConnectionArchive cached;
    // Unlike the test above, the cache has no sessions. Its read time is still taken over, but a
    // read time alone does not end demo mode.
    cached.lastReadAt = 12;
    writeFile(directory.file("codex-connection.json"), dumpJson(encodeJson(cached)));
    FerroluneStore& store = fakes.build();
    ASSERT_TRUE(fakes.waitForCacheLoad());

    EXPECT_TRUE(store.sessionSources()->showingDemoData());
    EXPECT_EQ(store.codexConnection()->codexLastReadAt(), 12);
    EXPECT_FALSE(store.codexConnection()->codexConnectionError());
}

TEST(WorkbenchPageTest, AcceptsExactlyTheFourRawValues)
{
    // The last two rows show that neither an English name nor a trailing space is accepted: the
    // text is matched as it stands, without trimming.
    const QList<std::pair<QString, std::optional<WorkbenchPage>>> cases{
        {u"对话"_s, WorkbenchPage::sessions},
        {u"用量"_s, WorkbenchPage::usage},
        {u"看板"_s, WorkbenchPage::board},
        {u"接着做"_s, WorkbenchPage::continuity},
        {u""_s, std::nullopt},
        {u"Usage"_s, std::nullopt},
        {u"用量 "_s, std::nullopt}};
    for (const auto& [text, page] : cases)
        EXPECT_EQ(workbenchPage(text), page) << text.toStdString();
    EXPECT_EQ(allWorkbenchPages(), (QList<WorkbenchPage>{WorkbenchPage::sessions, WorkbenchPage::usage,
                                                         WorkbenchPage::board, WorkbenchPage::continuity}));
}

TEST_F(StoreConstructionTest, ANewerToastKeepsItsOwnThreeSeconds)
{
    FerroluneStore& store = fakes.build();
    store.notify(u"first"_s);
    fakes.clock->advance(1);
    store.notify(u"second"_s);
    // The first toast began at 0 and would end at 3, the second began at 1 and ends at 4. This
    // moves the clock to 3.5, past the first end, and the second must still be showing. Another
    // 0.5 reaches 4 and clears it.
    fakes.clock->advance(2.5);
    EXPECT_EQ(store.toast(), u"second"_s);
    fakes.clock->advance(0.5);
    EXPECT_FALSE(store.toast());
}

} // namespace
} // namespace ferrolune::storeConstructionTest
