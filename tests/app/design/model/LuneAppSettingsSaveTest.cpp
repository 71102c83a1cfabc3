/*
 * Exercises saving through LuneAppSettings: the bytes and mode of the written file, the refusals,
 * and the signals that follow. A test usually calls configure(), changes a value through update()
 * or a setter, then compares memory, disk and signal counts. A refused save has to leave all three
 * as they were and set only the error text. Refusal of a bad value is passing, while a file
 * changed from outside stops saving for the rest of the object's life.
 */
#include "SettingsFixture.h"
#include "core/localization/LuneL.h"

#include <sys/stat.h>
#include <unistd.h>

namespace luneAppSettingsSaveTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

// The mask drops the file type and keeps the permission bits together with the set-id and sticky
// bits, so an unexpected special bit fails the comparison too.
mode_t modeOf(const std::string& path)
{
    // Zeroed, so a failed stat gives mode 0 instead of stray memory.
    struct stat status
    {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    return status.st_mode & 07777;
}

// The content of a regular file; a marker for anything else (a FIFO would block a plain read).
std::string contentOf(const std::string& path)
{
    struct stat status
    {};
    // lstat looks at the path itself, so a link is seen as a link even when its target is a
    // regular file. For a missing path it fails and the call falls through to readFile.
    if (::lstat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        return "<not a regular file>";
    return readFile(path);
}

const QString changedOutside = u"设置档案被外部修改，已保留原文件；重新打开应用后再试。"_s;

TEST_F(SettingsFixture, FirstSaveWritesTheDefaultsExactlyWithMode0600)
{
    auto& fresh = configure();
    // Configuring alone must not create anything; the file comes with the first update, even one
    // that changes no value.
    EXPECT_TRUE(directoryEntries(directory.path()).empty());
    fresh.update([](LuneUIConfiguration&) {});
    EXPECT_EQ(readFile(settingsPath()), defaultBytes);
    EXPECT_EQ(modeOf(settingsPath()), 0600u);
    EXPECT_EQ(didChange->count(), 1);
}

TEST_F(SettingsFixture, SaveOverA0644FileLeaves0600AndABackup)
{
    writeFile(settingsPath(), defaultBytes);
    // chmod sets the mode exactly, whatever umask was in force when the file was created.
    ASSERT_EQ(::chmod(settingsPath().c_str(), 0644), 0);
    auto& loaded = configure();
    loaded.update([](LuneUIConfiguration& value) { value.onboardingCompleted = true; });

    EXPECT_EQ(modeOf(settingsPath()), 0600u);
    // The default bytes carry no onboardingCompleted key, so the expected text gains it right
    // after version and is otherwise unchanged.
    EXPECT_EQ(readFile(settingsPath()),
              defaultsWith(R"("version":1,)", R"("version":1,"onboardingCompleted":true,)"));
    // The backup holds the bytes from before the save, not the new ones.
    EXPECT_EQ(readFile(settingsPath() + ".bak"), defaultBytes);
}

// A whole number in a fractional setting is written without a decimal part: 1 becomes 1, not 1.0,
// while 45.5 keeps its fraction. The neighbouring keys in the searched text pin the key order as
// well.
TEST_F(SettingsFixture, NumbersAreWrittenInShortestForm)
{
    auto& fresh = configure();
    fresh.update([](LuneUIConfiguration& value) {
        value.refreshSeconds = 45.5;
        value.hoverDelay = 1;
        value.localTokenHistory = false;
    });
    const auto bytes = readFile(settingsPath());
    EXPECT_NE(bytes.find(R"("refreshSeconds":45.5,)"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find(R"("hoverDelay":1,)"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find(R"("showResources":true,"localTokenHistory":false,"glassDepth")"), std::string::npos)
        << bytes;
}

// The file on disk must be exactly what this object last read or wrote.
struct OutsideCase
{
    const char* name;
    // When false, configure() starts without a file, and the mere appearance of one is the change
    // under test.
    bool fileBefore;
    // What another program does before the save; true when the save must go through.
    void (*change)(const std::string& path);
    bool accepted;
};

class SettingsOutsideChange : public SettingsFixture, public ::testing::WithParamInterface<OutsideCase>
{};

// The order matters: the object is configured first, the file is changed behind its back, and only
// then does a save run. The expected result follows from the bytes and the kind of file found at
// that moment.
TEST_P(SettingsOutsideChange, LocksUnlessTheBytesAreTheSame)
{
    if (GetParam().fileBefore)
        writeFile(settingsPath(), defaultBytes);
    auto& loaded = configure();
    GetParam().change(settingsPath());
    // Taken after the outside change, so the later comparison shows that the refused save left the
    // other program's file alone.
    const auto before = contentOf(settingsPath());

    loaded.update([](LuneUIConfiguration& value) { value.showModels = false; });
    if (GetParam().accepted) {
        EXPECT_TRUE(loaded.error().isEmpty()) << loaded.error().toStdString();
        EXPECT_EQ(readFile(settingsPath()), defaultsWith(R"("showModels":true)", R"("showModels":false)"));
        return;
    }
    EXPECT_EQ(loaded.error(), LuneL(changedOutside));
    // The mutation asked for false; a refused save must not leave it in memory either.
    EXPECT_TRUE(loaded.configuration().showModels);
    EXPECT_EQ(contentOf(settingsPath()), before);

    // Locked for good: even a file put back as it was does not reopen saving.
    loaded.update([](LuneUIConfiguration& value) { value.showResources = false; });
    EXPECT_TRUE(loaded.configuration().showResources);
    // Neither of the two refused updates may announce a change.
    EXPECT_EQ(didChange->count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SettingsOutsideChange,
    ::testing::Values(
        OutsideCase{"sameBytesRewritten", true,
                    [](const std::string& path) {
                        ::unlink(path.c_str());
                        // Unlinking first makes this a new file with the old content. It is
                        // accepted, so the check goes by the bytes and not by the identity of the
                        // file.
                        writeFile(path, defaultBytes);
                    },
                    true},
        OutsideCase{"oneSpaceAdded", true,
                    [](const std::string& path) { writeFile(path, defaultBytes + " "); }, false},
        OutsideCase{"deleted", true, [](const std::string& path) { ::unlink(path.c_str()); }, false},
        OutsideCase{"appearedWhereNoneWas", false,
                    [](const std::string& path) { writeFile(path, defaultBytes); }, false},
        OutsideCase{"replacedByLink", true,
                    [](const std::string& path) {
                        const auto target = path + ".target";
                        // The target holds the very bytes the object read, so the link itself is
                        // the only reason left to refuse.
                        writeFile(target, defaultBytes);
                        ::unlink(path.c_str());
                        ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
                    },
                    false},
        OutsideCase{"replacedByFifo", true,
                    [](const std::string& path) {
                        ::unlink(path.c_str());
                        // Opening a FIFO for reading blocks until a writer comes, so the save has
                        // to notice the file kind without such an open.
                        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
                    },
                    false},
        OutsideCase{"grownPastTheLimit", true,
                    [](const std::string& path) { writeFile(path, defaultBytes + std::string(100000, ' ')); },
                    false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Each switch may be turned off alone. The first update passes and gives the single didChange; the
// second would leave no entry point and is refused, so menuBarEnabled stays true.
TEST_F(SettingsFixture, SaveRefusesBothEntryPointsOff)
{
    auto& fresh = configure();
    fresh.update([](LuneUIConfiguration& value) { value.notchEnabled = false; });
    fresh.update([](LuneUIConfiguration& value) { value.menuBarEnabled = false; });
    EXPECT_EQ(fresh.error(), LuneL(u"请保留顶部面板或托盘图标中的一个入口。"_s));
    EXPECT_TRUE(fresh.configuration().menuBarEnabled);
    EXPECT_EQ(didChange->count(), 1);

    // The next good save clears the message.
    fresh.update([](LuneUIConfiguration& value) { value.animations = false; });
    EXPECT_TRUE(fresh.error().isEmpty());
}

// What a save stores must pass the load checks, or the next start pauses every feature.
TEST_F(SettingsFixture, SaveRefusesValuesTheNextLoadWouldRefuse)
{
    auto& fresh = configure();
    // Each entry breaks one rule on its own. As a refused update changes nothing, the next one
    // starts from the defaults again.
    const std::vector<LuneAppSettings::Mutation> outOfRange{
        [](LuneUIConfiguration& value) { value.sessionLimit = 501; },
        [](LuneUIConfiguration& value) { value.clock = u"AUTO"_s; },
        [](LuneUIConfiguration& value) { value.finishedRetention = 7200; },
        [](LuneUIConfiguration& value) { value.glassDepth = -0.1; },
        [](LuneUIConfiguration& value) { value.version = 2; },
    };
    for (const auto& mutation : outOfRange) {
        fresh.update(mutation);
        EXPECT_EQ(fresh.error(), LuneL(u"设置值超出允许范围，未保存。"_s));
    }
    EXPECT_EQ(fresh.configuration(), LuneUIConfiguration{});
    // An empty directory also rules out a leftover temporary file or backup.
    EXPECT_TRUE(directoryEntries(directory.path()).empty());
    EXPECT_EQ(didChange->count(), 0);

    // Still writable afterwards.
    fresh.update([](LuneUIConfiguration& value) { value.sessionLimit = 500; });
    // 500 is the highest limit accepted, next to the 501 refused above.
    EXPECT_TRUE(fresh.error().isEmpty());
}

TEST_F(SettingsFixture, FieldsSetFromViewsKeepTypesAndRanges)
{
    auto& fresh = configure();
    fresh.setField(u"sessionLimit"_s, 200);
    EXPECT_EQ(fresh.configuration().sessionLimit, 200);
    fresh.setField(u"clock"_s, u"24"_s);
    EXPECT_EQ(fresh.configuration().clock, u"24"_s);
    fresh.setField(u"glassDepth"_s, 0.5);
    EXPECT_EQ(fresh.configuration().glassDepth, 0.5);
    EXPECT_EQ(fresh.valueMap().value(u"glassDepth"_s).toDouble(), 0.5);
    EXPECT_TRUE(fresh.error().isEmpty());

    // One failure of each kind: a number for a switch, a fraction for a whole number, a value
    // below the range, and a key that does not exist.
    for (const auto& [key, wrong] : std::vector<std::pair<QString, QVariant>>{
             {u"animations"_s, 1}, {u"sessionLimit"_s, 10.5}, {u"sessionLimit"_s, 9}, {u"unknown"_s, true}}) {
        // Cleared each round, or the message of the previous round would satisfy the check.
        fresh.setError({});
        fresh.setField(key, wrong);
        EXPECT_EQ(fresh.error(), LuneL(u"设置值超出允许范围，未保存。"_s)) << key.toStdString();
    }
    EXPECT_EQ(fresh.configuration().sessionLimit, 200);
}

// Disabling kanban leaves the route on usage; disabling usage itself clears it. The two route
// signals are the initial set and that clearing.
TEST_F(SettingsFixture, DisablingTheRoutedFeatureClearsTheRoute)
{
    auto& fresh = configure();
    QSignalSpy routeChanges(&fresh, &LuneAppSettings::featureRouteChanged);
    fresh.setFeatureRoute(LuneFeature::usage);
    fresh.setFeatureEnabled(u"kanban"_s, false);
    EXPECT_EQ(fresh.featureRoute(), LuneFeature::usage);
    EXPECT_FALSE(fresh.featureEnabled(u"kanban"_s));
    fresh.setFeatureEnabled(u"usage"_s, false);
    EXPECT_EQ(fresh.featureRoute(), std::nullopt);
    EXPECT_EQ(routeChanges.count(), 2);
}

// The changed signal follows the value, didChange follows the save: the empty second update is
// still saved and announced by didChange, but gives no second changed.
TEST_F(SettingsFixture, StoreSeesEveryChangedValue)
{
    auto& fresh = configure();
    QSignalSpy changes(&fresh, &LuneAppSettingsInterface::changed);
    LuneAppSettingsInterface& store = fresh;
    fresh.update([](LuneUIConfiguration& value) { value.localTokenHistory = true; });
    EXPECT_EQ(store.value().localTokenHistory, true);
    fresh.update([](LuneUIConfiguration&) {});
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(didChange->count(), 2);
}

TEST(LuneAppSettingsSheet, DismissalRunsAParkedRelaunchBeforeAQuit)
{
    LuneAppSettings settings(nullptr);
    QSignalSpy termination(&settings, &LuneAppSettings::terminationRequested);
    int relaunches = 0;
    settings.setSettingsSheetIsPresented(true);
    settings.setQuitAfterSettingsDismiss(true);
    settings.parkRelaunchAfterSettingsDismiss([&relaunches] { ++relaunches; });

    // Both a relaunch and a quit are pending. The relaunch runs and the quit flag is dropped, so
    // the application is not asked to terminate as well.
    settings.settingsSheetDismissed();
    EXPECT_EQ(relaunches, 1);
    EXPECT_FALSE(settings.quitAfterSettingsDismiss());
    EXPECT_FALSE(settings.settingsSheetIsPresented());
    EXPECT_EQ(termination.count(), 0);

    settings.setQuitAfterSettingsDismiss(true);
    settings.settingsSheetDismissed();
    // The first dismissal used up the quit flag and the parked relaunch is long gone, so this one
    // does nothing: both counts stay at 1.
    settings.settingsSheetDismissed();
    EXPECT_EQ(relaunches, 1);
    EXPECT_EQ(termination.count(), 1);
}

} // namespace

} // namespace luneAppSettingsSaveTest
