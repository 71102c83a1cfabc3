/*
 * Checks the rules for a single Kimi session: which names and paths are accepted, how metadata
 * files are read within a byte budget, how stored dates are decoded, and how a session is built
 * from its folder. Two folder layouts are built by separate functions, kimiCurrent and kimi. The
 * caller owns the budget and passes it by reference, so consecutive reads add to the same count.
 * Bad input is expected to fail with a particular case, because the kind of failure is part of the
 * contract.
 */
#include "core/sessions/kimi/KimiSessionRecords.h"

#include "../SessionsTestSupport.h"
#include "core/model/ProjectWorkspace.h"
#include "core/sessions/common/LocalDirectoryFiles.h"
#include "core/sessions/common/SessionText.h"
#include "core/sessions/kimi/KimiBudgetError.h"
#include "core/sessions/kimi/KimiSessionBuilder.h"
#include "core/sessions/kimi/KimiSessionFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace ferrolune::kimiSessionRecordsTest {
using namespace Qt::StringLiterals;

namespace {

using Case = LocalDirectoryError::Case;
using test::failureOf;
using test::qs;
using Kimi = KimiSessionFiles;

using test::now;
using test::nowUnix;
// This is 8 MiB, 8 × 1,048,576 bytes, the total that metadata reads sharing one budget may use.
constexpr qint64 ceiling = 8'388'608;
// Fallback titles quote the start of this name: 16 characters in the current layout, 8 in the
// work-directory layout.
const std::string sessionName = "3f2a9c1e-77b0-4b8e-9d35-0c3a51e2f4aa";

TEST(KimiSessionRecords, NameRules)
{
    struct Row
    {
        QString text;
        bool component;
        bool bucket;
    };
    // A component is 1 to 160 characters long, here ASCII letters, digits, dots, hyphens and
    // underscores, and is neither "." nor "..". A bucket is also "wd_", 1 to 40 characters, an
    // underscore and 12 lowercase hex digits. So wd__0123456789ab fails for its empty middle part
    // and the uppercase AB for its case, yet both remain valid components. The last row, 32 hex
    // digits, is likewise a component but not a bucket.
    for (const Row& row : {
             Row{u"0f8fad5b-d9cb-469f-a165-70867728950e"_s, true, false},
             Row{u"notes_2025.final"_s, true, false},
             Row{u""_s, false, false},
             Row{u"."_s, false, false},
             Row{u".."_s, false, false},
             Row{u"my notes"_s, false, false},
             Row{u"a/b"_s, false, false},
             Row{u"caf\u00e9"_s, false, false},
             Row{u"a\r\nb"_s, false, false},
             Row{QString(160, u'a'), true, false},
             Row{QString(161, u'a'), false, false},
             Row{u"wd_app_0123456789ab"_s, true, true},
             Row{u"wd_app_0123456789AB"_s, true, false},
             Row{u"wd__0123456789ab"_s, true, false},
             Row{u"wd_a_0123456789ab"_s, true, true},
             Row{u"wd_app-0123456789ab"_s, true, false},
             Row{u"wd_"_s + QString(40, u'x') + u"_0123456789ab"_s, true, true},
             Row{u"wd_"_s + QString(41, u'x') + u"_0123456789ab"_s, true, false},
             Row{u"wd_a b_0123456789ab"_s, false, false},
             Row{u"38c7aaf554e947abb7ce2a56236a5c2e"_s, true, false},
         }) {
        EXPECT_EQ(Kimi::kimiComponent(row.text), row.component) << row.text.toStdString();
        EXPECT_EQ(Kimi::kimiBucket(row.text), row.bucket) << row.text.toStdString();
    }

    struct WorkspaceRow
    {
        QString path;
        bool accepted;
    };
    // A workspace path must be absolute and free of control characters and of the invisible
    // zero-width space. Its length may reach 4,095 characters with the slash: 1 + 4,094 passes and
    // 1 + 4,095 does not.
    for (const WorkspaceRow& row : {
             WorkspaceRow{u"/Users/dev/app"_s, true},
             WorkspaceRow{u"Users/dev/app"_s, false},
             WorkspaceRow{u"/Users/dev\tapp"_s, false},
             WorkspaceRow{u"/Users/dev\napp"_s, false},
             WorkspaceRow{u"/Users/dev\u200bapp"_s, false},
             WorkspaceRow{u'/' + QString(4094, u'a'), true},
             WorkspaceRow{u'/' + QString(4095, u'a'), false},
         })
        EXPECT_EQ(Kimi::kimiWorkspace(row.path), row.accepted) << row.path.left(40).toStdString();
}

TEST(KimiSessionRecords, MetadataReadStaysWithinItsLimitAndTheBudget)
{
    test::TemporaryDirectory root;
    test::writeFile(root.file("exact"), std::string(1'048'576, ' '));
    test::writeFile(root.file("over"), std::string(1'048'577, ' '));
    test::writeFile(root.file("small"), std::string(608, 'x'));
    test::writeFile(root.file("large"), std::string(700, 'x'));

    // The budget counts bytes used, upwards from zero. A file exactly at its own limit is read and
    // charged in full, while one byte more is refused and leaves the count as it was.
    qint64 budget = 0;
    EXPECT_EQ(Kimi::kimiMetadataFile(qs(root.file("exact")), 1'048'576, budget).size(), 1'048'576);
    EXPECT_EQ(budget, 1'048'576);
    EXPECT_EQ(failureOf([&] { Kimi::kimiMetadataFile(qs(root.file("over")), 1'048'576, budget); }),
              Case::unsupportedFormat);
    EXPECT_EQ(budget, 1'048'576);

    // With 608 bytes left, the 700-byte file is within its own limit of 262,144 but not within the
    // budget. The failed read must charge nothing, or the 608-byte file after it would no longer
    // fit. That file brings the count exactly to the ceiling, which is still allowed.
    budget = ceiling - 608;
    EXPECT_THROW(Kimi::kimiMetadataFile(qs(root.file("large")), 262'144, budget), KimiBudgetError);
    EXPECT_EQ(budget, ceiling - 608);
    EXPECT_EQ(Kimi::kimiMetadataFile(qs(root.file("small")), 262'144, budget).size(), 608);
    EXPECT_EQ(budget, ceiling);
}

TEST(KimiSessionRecords, MetadataReadRefusesLinksAndReportsMissingFiles)
{
    test::TemporaryDirectory root;
    std::filesystem::create_directories(root.file("real"));
    test::writeFile(root.file("real/state.json"), "{}");
    std::filesystem::create_symlink(root.file("real/state.json"), root.file("real/linked.json"));
    std::filesystem::create_directory_symlink(root.file("real"), root.file("linked"));
    std::filesystem::create_directories(root.file("real/folder"));

    struct Row
    {
        std::string path;
        std::optional<Case> failure;
    };
    // A link is refused both as the file itself and as a folder on the way to it. A path that runs
    // through a regular file, as below state.json, counts as missing rather than unsafe, but a
    // folder in place of the file is unsafe.
    for (const Row& row : {
             Row{"real/state.json", std::nullopt},
             Row{"real/linked.json", Case::unsafePath},
             Row{"linked/state.json", Case::unsafePath},
             Row{"real/missing.json", Case::missingData},
             Row{"missing/state.json", Case::missingData},
             Row{"real/state.json/below", Case::missingData},
             Row{"real/folder", Case::unsafePath},
         }) {
        qint64 budget = 0;
        EXPECT_EQ(failureOf([&] { Kimi::kimiMetadataFile(qs(root.file(row.path)), 1024, budget); }),
                  row.failure)
            << row.path;
    }
    // Existence is a weaker question than readability: the link exists here although reading it is
    // refused above.
    EXPECT_TRUE(Kimi::kimiPathExists(qs(root.file("real/linked.json"))));
    EXPECT_FALSE(Kimi::kimiPathExists(qs(root.file("real/state.json/below"))));
    EXPECT_FALSE(Kimi::kimiPathExists(qs(root.file("missing"))));
}

TEST(KimiSessionRecords, StoredDatesNeedANumberOrAZonedDateTime)
{
    struct Row
    {
        std::string json;
        std::optional<double> unixSeconds;
    };
    // Numbers are milliseconds since the epoch, so 1500 is 1.5 seconds. Text needs a real calendar
    // date, a "T", a time and a zone. The offset is taken off to reach UTC: 08:15:30+08:00 is
    // 00:15:30 UTC, 28,800 seconds before the first text row, and -01:30 lands 5,400 seconds after
    // it.
    for (const Row& row : {
             Row{"1500", 1.5},
             Row{R"("2025-03-01T08:15:30Z")", 1'740'816'930},
             Row{R"("2025-03-01T08:15:30.250Z")", 1'740'816'930.25},
             Row{R"("2025-03-01T08:15:30+08:00")", 1'740'788'130},
             Row{R"("2025-03-01T08:15:30-01:30")", 1'740'822'330},
             Row{R"("2025-03-01")", std::nullopt},
             Row{R"("2025-03-01T08:15:30")", std::nullopt},
             Row{R"("2025-02-30T08:15:30Z")", std::nullopt},
             Row{R"("2025-03-01 08:15:30Z")", std::nullopt},
             Row{"true", std::nullopt},
             Row{"{}", std::nullopt},
         }) {
        const auto decode = [&] { return decodeJsonText<KimiStoredDate>(row.json); };
        if (row.unixSeconds)
            EXPECT_DOUBLE_EQ(unixFromInstant(decode().value), *row.unixSeconds) << row.json;
        else
            EXPECT_EQ(failureOf(decode), Case::invalidSessionMetadata) << row.json;
    }
}

// Each test gets a fresh root, but calls within one test share the single folder named
// sessionName. A state file written earlier therefore stays until it is overwritten or removed.
class KimiSessionBuilders : public ::testing::Test
{
protected:
    // A current-layout session directory holding `state` as its state.json.
    QString current(const std::string& state, const std::string& file = "state.json") const
    {
        // The file argument may contain a folder, as in session-meta/state.json, so the parent of
        // the file is created and not just the session folder.
        std::filesystem::create_directories(
            std::filesystem::path(m_root.file(sessionName + "/" + file)).parent_path());
        test::writeFile(m_root.file(sessionName + "/" + file), state);
        // The fixed modification time lets a test tell a date taken from the file from one stored
        // in the record.
        test::setModified(m_root.file(sessionName + "/" + file), nowUnix - 100);
        return qs(m_root.file(sessionName));
    }

    AgentSession buildCurrent(const QString& directory,
                              const std::optional<QString>& hint = std::nullopt) const
    {
        // Starting from zero on each call keeps earlier builds from using up the budget of later
        // ones.
        qint64 budget = 0;
        return KimiSessionBuilder::kimiCurrent(directory, hint, now, budget);
    }

    test::TemporaryDirectory m_root;
};

TEST_F(KimiSessionBuilders, CurrentLayoutChecksItsRecord)
{
    // A stored time may run slightly ahead of now: 299 seconds is accepted and 301 is refused. The
    // values are multiplied by 1000 because stored numbers are milliseconds.
    const std::string soon = std::to_string(static_cast<long long>((nowUnix + 299) * 1000));
    const std::string late = std::to_string(static_cast<long long>((nowUnix + 301) * 1000));
    struct Row
    {
        std::string state;
        std::optional<Case> failure;
    };
    // A record with neither a version nor a work directory, or with version 3, is an unsupported
    // format. Once the record is recognised, a missing or relative directory, an id that differs
    // from the folder name, a bad date or a value of the wrong type makes it invalid metadata. The
    // accepted rows show that version, id and time may be absent.
    for (const Row& row : {
             Row{R"({"title":"only a title"})", Case::unsupportedFormat},
             Row{R"({"version":3,"cwd":"/w/app"})", Case::unsupportedFormat},
             Row{R"({"version":2})", Case::invalidSessionMetadata},
             Row{R"({"id":"elsewhere","cwd":"/w/app"})", Case::invalidSessionMetadata},
             Row{R"({"cwd":"w/app"})", Case::invalidSessionMetadata},
             Row{R"({"cwd":"/w/app","updatedAt":"2025-03-01"})", Case::invalidSessionMetadata},
             Row{R"({"cwd":"/w/app","updatedAt":)" + late + "}", Case::invalidSessionMetadata},
             Row{R"({"cwd":"/w/app","updatedAt":0})", Case::invalidSessionMetadata},
             Row{R"({"cwd":"/w/app","version":"2"})", Case::invalidSessionMetadata},
             Row{"not json", Case::invalidSessionMetadata},
             Row{R"({"cwd":"/w/app","updatedAt":)" + soon + "}", std::nullopt},
             Row{R"({"cwd":"/w/app"})", std::nullopt},
             Row{R"({"id":")" + sessionName + R"(","version":1,"workDir":"/w/app"})", std::nullopt},
         }) {
        const QString directory = current(row.state);
        EXPECT_EQ(failureOf([&] { buildCurrent(directory); }), row.failure) << row.state;
    }
    // The same record fails in the table for want of a work directory; the hint supplies one.
    EXPECT_EQ(failureOf([&] { buildCurrent(current(R"({"version":2})"), u"/w/app"_s); }), std::nullopt);
}

TEST_F(KimiSessionBuilders, CurrentLayoutTakesTheFirstWorkDirectoryAndTime)
{
    // All the directory sources are filled here, the hint included, and cwd wins. With no
    // updatedAt, the creation time is used before the modification time of the file, which would
    // have given nowUnix - 100.
    const AgentSession fromCwd = buildCurrent(
        current(
            R"({"cwd":"/w/first","workDir":"/w/second","custom":{"cwd":"/w/third"},"createdAt":1700000000000})"),
        u"/w/hint"_s);
    EXPECT_EQ(fromCwd.projectName, u"first"_s);
    EXPECT_EQ(fromCwd.title, u"first · 3f2a9c1e-77b0-4b"_s);
    EXPECT_DOUBLE_EQ(unixFromInstant(fromCwd.updatedAt), 1'700'000'000);
    // The id comes from the provider and the folder path, so changing the title or date in the
    // record does not change it.
    EXPECT_EQ(fromCwd.id,
              LocalDirectoryFiles::identifier(AgentProvider::kimiCode, qs(m_root.file(sessionName))));
    EXPECT_EQ(fromCwd.provider, AgentProvider::kimiCode);
    EXPECT_TRUE(fromCwd.workspaceKey.has_value());

    // With no time in the record the date falls back to the modification time of state.json. The
    // spaces around the stored title are trimmed.
    const AgentSession fromCustom =
        buildCurrent(current(R"({"custom":{"cwd":"/w/third"},"title":" Named "})"));
    EXPECT_EQ(fromCustom.projectName, u"third"_s);
    EXPECT_EQ(fromCustom.title, u"Named"_s);
    EXPECT_DOUBLE_EQ(unixFromInstant(fromCustom.updatedAt), nowUnix - 100);

    // The home directory is a valid path but not a project, so the session is built with the
    // shared key and without a workspace path.
    const AgentSession atHome =
        buildCurrent(current(R"({"cwd":")" + SessionText::systemHome().toStdString() + R"("})"));
    EXPECT_EQ(atHome.workspaceKey, ProjectWorkspace::notAProjectKey);
    EXPECT_FALSE(atHome.workspacePath.has_value());
}

TEST_F(KimiSessionBuilders, CurrentLayoutReadsOnlyTheFirstMetadataFile)
{
    // The nested file serves only while state.json is absent. Once state.json exists its refusal
    // is final, even though the nested file beside it would still build. A folder with neither is
    // missing data, not a bad record.
    current(R"({"cwd":"/w/nested"})", "session-meta/state.json");
    EXPECT_EQ(buildCurrent(qs(m_root.file(sessionName))).projectName, u"nested"_s);
    current(R"({"title":"refused"})");
    EXPECT_EQ(failureOf([&] { buildCurrent(qs(m_root.file(sessionName))); }), Case::unsupportedFormat);
    std::filesystem::remove_all(m_root.file(sessionName));
    std::filesystem::create_directories(m_root.file(sessionName));
    EXPECT_EQ(failureOf([&] { buildCurrent(qs(m_root.file(sessionName))); }), Case::missingData);
}

TEST_F(KimiSessionBuilders, WorkDirectoryLayoutDatesByItsNewestFile)
{
    const std::string directory = m_root.file(sessionName);
    // An empty folder has no file to take a date from, so it cannot become a session even though
    // its work directory is known.
    std::filesystem::create_directories(directory);
    EXPECT_EQ(
        failureOf([&] { KimiSessionBuilder::kimi(qs(directory), u"/Users/dev/app"_s, now, std::nullopt); }),
        Case::invalidSessionMetadata);

    test::writeFile(directory + "/wire.jsonl", "{}\n");
    test::setModified(directory + "/wire.jsonl", nowUnix - 50);
    const AgentSession wireOnly =
        KimiSessionBuilder::kimi(qs(directory), u"/Users/dev/app"_s, now, std::nullopt);
    EXPECT_EQ(wireOnly.title, u"app · 3f2a9c1e"_s);
    EXPECT_DOUBLE_EQ(unixFromInstant(wireOnly.updatedAt), nowUnix - 50);

    // The state file supplies the title, with custom_title before title, but it is 450 seconds
    // older than wire.jsonl and so leaves the date alone.
    test::writeFile(directory + "/state.json", R"({"custom_title":"Mine","title":"Theirs"})");
    test::setModified(directory + "/state.json", nowUnix - 500);
    const AgentSession titled =
        KimiSessionBuilder::kimi(qs(directory), u"/Users/dev/app"_s, now, std::nullopt);
    EXPECT_EQ(titled.title, u"Mine"_s);
    EXPECT_DOUBLE_EQ(unixFromInstant(titled.updatedAt), nowUnix - 50);
    // Metadata passed in by the caller takes the place of state.json, which still says "Mine" on
    // disk. Passed text that is not valid JSON throws instead of falling back to that file.
    EXPECT_EQ(
        KimiSessionBuilder::kimi(qs(directory), u"/Users/dev/app"_s, now, QByteArray(R"({"title":"Given"})"))
            .title,
        u"Given"_s);
    EXPECT_THROW(KimiSessionBuilder::kimi(qs(directory), u"/Users/dev/app"_s, now, QByteArray("[")),
                 JsonDecodeError);

    // The newest file sets the date, so a single file more than the allowed margin ahead of now is
    // enough to refuse the session, whatever the age of the others.
    test::writeFile(directory + "/context.jsonl", "{}\n");
    test::setModified(directory + "/context.jsonl", nowUnix + 301);
    EXPECT_EQ(
        failureOf([&] { KimiSessionBuilder::kimi(qs(directory), u"/Users/dev/app"_s, now, std::nullopt); }),
        Case::invalidSessionMetadata);
}

// A link there counts as a file even when it leads nowhere: the existence test must not follow
// it, or a dangling or looping link would pass for a missing file instead of being refused.
TEST_F(KimiSessionBuilders, WorkDirectoryLayoutRefusesLinksThatLeadNowhere)
{
    struct Row
    {
        std::string name;
        std::string target;
    };
    int number = 0;
    for (const Row& row : {
             Row{"state.json", "missing.json"},
             Row{"state.json", "state.json"},
             Row{"context.jsonl", "missing.jsonl"},
             Row{"context.jsonl", "context.jsonl"},
         }) {
        // A numbered parent gives each row its own folder while the last path part stays a valid
        // session name.
        const std::string directory = m_root.file(std::to_string(++number) + "/" + sessionName);
        std::filesystem::create_directories(directory);
        // The wire file alone would make a valid session, so a link taken for a missing file would
        // show up here as a successful build.
        test::writeFile(directory + "/wire.jsonl", "{}\n");
        test::setModified(directory + "/wire.jsonl", nowUnix - 50);
        // The target is relative to the folder of the link, so a target equal to the link's own
        // name makes a loop.
        std::filesystem::create_symlink(row.target, directory + "/" + row.name);
        EXPECT_EQ(failureOf([&] {
                      KimiSessionBuilder::kimi(qs(directory), u"/Users/dev/app"_s, now, std::nullopt);
                  }),
                  Case::unsafePath)
            << row.name << " -> " << row.target;
    }
}

} // namespace
} // namespace ferrolune::kimiSessionRecordsTest
