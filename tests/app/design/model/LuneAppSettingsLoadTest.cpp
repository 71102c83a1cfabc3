/*
 * Checks which settings files load, which are refused, and what may be written afterwards. Most
 * tests place a file in the fixture's directory, call configure() on it and then try an update,
 * comparing the bytes on disk. A refused file leaves no feature enabled and blocks later changes,
 * while an accepted one stays writable. The file has to be in place before configure(), because
 * that call does the reading.
 */
#include "SettingsFixture.h"
#include "core/localization/LuneL.h"
#include "testsupport/TemporaryDirectory.h"

#include <chrono>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace luneAppSettingsLoadTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

// A file of exactly `size` bytes holding the defaults, padded with trailing spaces.
std::string paddedDefaults(std::size_t size)
{
    // Trailing spaces are legal after a JSON value, so the size alone decides the outcome: 99999
    // bytes load and 100000 are refused. A size below the defaults' length would cut them short.
    auto bytes = defaultBytes;
    bytes.resize(size, ' ');
    return bytes;
}

// A named file content, for the tables of loading cases.
struct LoadCase
{
    // Also becomes the suffix of the generated test name, so it must be unique within its table
    // and use plain identifier characters.
    const char* name;
    std::string content;
};

class SettingsLoadRefusal : public SettingsFixture, public ::testing::WithParamInterface<LoadCase>
{};

// A file that cannot be trusted pauses every feature and is never touched again.
TEST_P(SettingsLoadRefusal, PausesAndNeverWrites)
{
    writeFile(settingsPath(), GetParam().content);
    auto& loaded = configure();

    // Pausing empties the feature set but leaves the other values readable; animations still reads
    // true below.
    EXPECT_TRUE(loaded.configuration().enabled.empty());
    EXPECT_EQ(loaded.error(), LuneL(u"设置档案暂不可读，原文件已保留，功能读取已暂停。"_s));

    // Both ways of changing settings are tried, since either one could overwrite the refused file.
    loaded.setFeatureEnabled(u"usage"_s, true);
    loaded.update([](LuneUIConfiguration& value) { value.animations = false; });
    EXPECT_TRUE(loaded.configuration().enabled.empty());
    EXPECT_TRUE(loaded.configuration().animations);
    EXPECT_EQ(didChange->count(), 0);
    EXPECT_EQ(readFile(settingsPath()), GetParam().content);
    // The exact listing also catches a backup or temporary file left beside the original.
    EXPECT_EQ(directoryEntries(directory.path()), std::vector<std::string>{"app-settings.json"});
}

// Values sit just past a limit where there is one: 9 and 501 around the accepted 10 to 500, and
// 4294967296, which is 2^32. Others break a type, a missing key or a rule across fields: in
// noEntryPoint both values are valid booleans, but they may not both be false.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsLoadRefusal,
    ::testing::Values(
        LoadCase{"tooLarge", paddedDefaults(100000)},
        LoadCase{"versionTwo", defaultsWith(R"("version":1)", R"("version":2)")},
        LoadCase{"sessionLimitNine", defaultsWith(R"("sessionLimit":100)", R"("sessionLimit":9)")},
        LoadCase{"sessionLimit501", defaultsWith(R"("sessionLimit":100)", R"("sessionLimit":501)")},
        LoadCase{"retention7200",
                 defaultsWith(R"("finishedRetention":86400)", R"("finishedRetention":7200)")},
        LoadCase{"clockInCapitals", defaultsWith(R"("clock":"auto")", R"("clock":"AUTO")")},
        LoadCase{"fractionAsInteger", defaultsWith(R"("sessionLimit":100)", R"("sessionLimit":100.5)")},
        LoadCase{"numberAsBoolean", defaultsWith(R"("animations":true)", R"("animations":1)")},
        LoadCase{"stringAsNumber", defaultsWith(R"("notchWidth":760)", R"("notchWidth":"760")")},
        LoadCase{"negativeShortcut", defaultsWith(R"("shortcutKey":49)", R"("shortcutKey":-1)")},
        LoadCase{"shortcutBeyond32Bits", defaultsWith(R"("shortcutKey":49)", R"("shortcutKey":4294967296)")},
        LoadCase{"unknownFeature", defaultsWith(R"("kanban")", R"("kanban","chat")")},
        LoadCase{"noEntryPoint", defaultsWith(R"("notchEnabled":true,"menuBarEnabled":true)",
                                              R"("notchEnabled":false,"menuBarEnabled":false)")},
        LoadCase{"missingClock", defaultsWith(R"("clock":"auto",)", "")},
        LoadCase{"glassDepthAboveOne", defaultsWith(R"("glassDepth":0.32)", R"("glassDepth":1.01)")},
        LoadCase{"notAnObject", "[]"}, LoadCase{"truncated", defaultBytes.substr(0, 40)},
        LoadCase{"empty", ""}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

class SettingsLoadAccepted : public SettingsFixture, public ::testing::WithParamInterface<LoadCase>
{};

// The error is checked after loading and again after the update, because a file could load well
// and still fail to save.
TEST_P(SettingsLoadAccepted, LoadsAndStaysWritable)
{
    writeFile(settingsPath(), GetParam().content);
    auto& loaded = configure();
    EXPECT_TRUE(loaded.error().isEmpty());

    loaded.update([](LuneUIConfiguration& value) { value.showModels = false; });
    EXPECT_TRUE(loaded.error().isEmpty()) << loaded.error().toStdString();
    EXPECT_EQ(didChange->count(), 1);
    EXPECT_FALSE(loaded.configuration().showModels);
}

// The counterparts of the refusals, on the accepted side of each limit. 100.0 passes as an integer
// where 100.5 did not, and an unknown key is tolerated where an unknown feature name is refused.
// Retention is not a plain range: -1 passes although 7200 fails.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsLoadAccepted,
    ::testing::Values(
        LoadCase{"largestSize", paddedDefaults(99999)},
        LoadCase{"sessionLimitTen", defaultsWith(R"("sessionLimit":100)", R"("sessionLimit":10)")},
        LoadCase{"sessionLimit500", defaultsWith(R"("sessionLimit":100)", R"("sessionLimit":500)")},
        LoadCase{"wholeFloatAsInteger", defaultsWith(R"("sessionLimit":100)", R"("sessionLimit":100.0)")},
        LoadCase{"retentionForever",
                 defaultsWith(R"("finishedRetention":86400)", R"("finishedRetention":-1)")},
        LoadCase{"unknownKeyIgnored", defaultsWith(R"({"version":1)", R"({"later":[1],"version":1)")},
        LoadCase{"repeatedFeatureCollapses", defaultsWith(R"("kanban")", R"("kanban","kanban")")},
        LoadCase{"largestShortcut", defaultsWith(R"("shortcutKey":49)", R"("shortcutKey":4294967295)")}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(SettingsFixture, OptionalKeysMayBeMissingOrPresent)
{
    writeFile(settingsPath(), defaultsWith(R"("version":1,)", R"("version":1,"onboardingCompleted":true,)"));
    const auto& loaded = configure();
    EXPECT_EQ(loaded.configuration().onboardingCompleted, true);
    // A missing key stays unset, which is distinct from false, so callers can tell "not chosen"
    // from "off".
    EXPECT_EQ(loaded.configuration().localTokenHistory, std::nullopt);
    EXPECT_EQ(loaded.value().localTokenHistory, std::nullopt);
}

// An empty list gives the same empty feature set as a refused file; the empty error and the
// successful save tell them apart.
TEST_F(SettingsFixture, EmptyFeatureListLoadsWithEverythingOffButWritable)
{
    writeFile(settingsPath(), defaultsWith(allFeaturesJson(), "[]"));
    auto& loaded = configure();
    EXPECT_TRUE(loaded.configuration().enabled.empty());
    EXPECT_TRUE(loaded.error().isEmpty());
    loaded.setFeatureEnabled(u"kanban"_s, true);
    // The whole file is compared, so saving must keep the key order and formatting and change just
    // the feature list.
    EXPECT_EQ(readFile(settingsPath()), defaultsWith(allFeaturesJson(), R"(["kanban"])"));
}

// The second directory holds unreadable settings, so loading it would set an error and saving to
// it would replace its content. Neither happens.
TEST_F(SettingsFixture, OnlyTheFirstConfigurationCounts)
{
    TemporaryDirectory other;
    writeFile(other.file("app-settings.json"), "not json");
    auto& loaded = configure();
    loaded.configure(QString::fromStdString(other.path()));
    EXPECT_TRUE(loaded.error().isEmpty());
    // An update that changes nothing must leave the file byte for byte equal to the defaults.
    loaded.update([](LuneUIConfiguration&) {});
    EXPECT_EQ(readFile(settingsPath()), defaultBytes);
    EXPECT_EQ(readFile(other.file("app-settings.json")), "not json");
}

TEST_F(SettingsFixture, UpdatesBeforeConfigurationAreIgnored)
{
    LuneAppSettings unconfigured(nullptr);
    unconfigured.update([](LuneUIConfiguration& value) { value.animations = false; });
    // The change is dropped in memory too, not kept for a later save.
    EXPECT_TRUE(unconfigured.configuration().animations);
}

// A FIFO in the file's place would block a plain open; it must pause promptly instead.
TEST_F(SettingsFixture, FifoPausesWithoutHanging)
{
    ASSERT_EQ(::mkfifo(settingsPath().c_str(), 0600), 0);
    // The thread is detached and may still be finishing when the test returns, so it shares
    // ownership of the settings and the promise, and takes the path by value.
    auto settingsObject = std::make_shared<LuneAppSettings>(nullptr);
    auto done = std::make_shared<std::promise<QString>>();
    auto result = done->get_future();
    const auto path = dataDirectory();
    std::thread([settingsObject, done, path] {
        settingsObject->configure(path);
        done->set_value(settingsObject->error());
    }).detach();
    // A thread stuck in open() cannot be joined or stopped, so the process ends at once, without
    // running destructors, after the failure is recorded.
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "reading a FIFO hung";
        std::_Exit(1);
    }
    EXPECT_EQ(result.get(), LuneL(u"设置档案暂不可读，原文件已保留，功能读取已暂停。"_s));
}

// The link's target holds valid defaults, so the refusal comes from the link itself and not from
// the content.
TEST_F(SettingsFixture, LinkAtTheFilePauses)
{
    TemporaryDirectory elsewhere;
    writeFile(elsewhere.file("real.json"), defaultBytes);
    ASSERT_EQ(::symlink(elsewhere.file("real.json").c_str(), settingsPath().c_str()), 0);
    EXPECT_TRUE(configure().configuration().enabled.empty());
}

// A data directory reached through a link (a linked home) is resolved once and works.
TEST_F(SettingsFixture, LinkedDataDirectoryLoadsAndSaves)
{
    writeFile(settingsPath(), defaultBytes);
    TemporaryDirectory linkHolder;
    const auto linked = linkHolder.file("home");
    // Here the link stands for the directory while the settings file inside is a regular one,
    // unlike the refused case above.
    ASSERT_EQ(::symlink(directory.path().c_str(), linked.c_str()), 0);

    LuneAppSettings viaLink(nullptr);
    viaLink.configure(QString::fromStdString(linked));
    EXPECT_TRUE(viaLink.error().isEmpty());
    viaLink.update([](LuneUIConfiguration& value) { value.hoverEnabled = false; });
    EXPECT_TRUE(viaLink.error().isEmpty()) << viaLink.error().toStdString();
    // Read through the real path, which shows that the save landed in the linked directory.
    EXPECT_EQ(readFile(settingsPath()), defaultsWith(R"("hoverEnabled":true)", R"("hoverEnabled":false)"));
}

} // namespace

} // namespace luneAppSettingsLoadTest
