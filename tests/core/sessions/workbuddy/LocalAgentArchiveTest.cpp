/*
 * Tests how LocalAgentArchive is saved, loaded and judged valid. Most tests save a small archive
 * under a temporary root, disturb the file, its surroundings or the archive itself, and then check
 * the reason for the refusal and that the content on disk is unchanged. The reasons differ by
 * side: an archive that may not be written gives invalidMetadata, while a file or path that cannot
 * be accepted gives invalidArchive. A missing file is no failure and loads as an empty archive.
 */
#include "core/sessions/workbuddy/LocalAgentArchive.h"

#include "../SessionsTestSupport.h"
#include "core/sessions/workbuddy/WorkBuddyReadError.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

namespace ferrolune::localAgentArchiveTest {
using namespace Qt::StringLiterals;

namespace {

using Case = WorkBuddyReadError::Case;
using test::qs;

// Gives nothing when the call completes, so one comparison covers both success and the expected
// reason. Exceptions of other types pass through and fail the test.
template <typename Call> std::optional<Case> archiveFailure(Call&& call)
{
    try {
        call();
    } catch (const WorkBuddyReadError& error) {
        return error.reason();
    }
    return std::nullopt;
}

// A session that passes validation: the id has the required prefix, the provider is workBuddy and
// the update lies in the past. The time comes from the clock at each call, so a test that compares
// archives must keep the one it saved.
AgentSession session(int index)
{
    AgentSession result;
    result.id = u"workbuddy-local:"_s + QString::number(index);
    result.title = u"对话"_s;
    result.projectName = u"app"_s;
    result.provider = AgentProvider::workBuddy;
    result.updatedAt = currentInstant() - 60;
    result.workspaceKey = u"none"_s;
    return result;
}

LocalAgentArchive archive(int sessions)
{
    LocalAgentArchive result;
    result.enabled = true;
    // An archive with sessions needs a read time to be valid.
    result.lastReadAt = currentInstant() - 30;
    for (int index = 0; index < sessions; ++index)
        result.sessions.append(session(index));
    return result;
}

mode_t mode(const std::string& path)
{
    // lstat describes a link itself and not its target. The mask drops the file type and leaves
    // the permission bits; if the call fails, the zeroed status gives 0, which matches none of the
    // expected modes.
    struct stat status
    {};
    ::lstat(path.c_str(), &status);
    return status.st_mode & 07777;
}

class LocalAgentArchiveTest : public ::testing::Test
{
protected:
    // Neither data nor data/Ferrolune exists at first, so save has to create both.
    std::string file() const { return m_root.file("data/Ferrolune/local-agent-connections.json"); }
    QString path() const { return qs(file()); }

    test::TemporaryDirectory m_root;
};

TEST_F(LocalAgentArchiveTest, AMissingFileLoadsEmptyAndCreatesNothing)
{
    EXPECT_EQ(LocalAgentArchive::load(path()), LocalAgentArchive{});
    // Loading must not leave even the parent directories behind.
    EXPECT_FALSE(std::filesystem::exists(m_root.file("data")));
}

TEST_F(LocalAgentArchiveTest, SavesPrivatelyAndLoadsBack)
{
    const LocalAgentArchive saved = archive(2);
    saved.save(path());
    EXPECT_EQ(LocalAgentArchive::load(path()), saved);
    EXPECT_EQ(mode(file()), 0600u);
    // Both directories were created by save, and each must be open to its owner alone.
    EXPECT_EQ(mode(m_root.file("data/Ferrolune")), 0700u);
    EXPECT_EQ(mode(m_root.file("data")), 0700u);
    const std::string text = test::readFile(file());
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_NE(text.find("\"version\":1"), std::string::npos);

    // Replacing it keeps the previous content beside it and leaves no temporary behind; an
    // absent read time is left out.
    LocalAgentArchive empty;
    // A default archive differs from the saved one, so this is a real replacement and the earlier
    // text must move to the backup.
    empty.save(path());
    EXPECT_EQ(test::readFile(file()).find("lastReadAt"), std::string::npos);
    EXPECT_EQ(test::readFile(file() + ".bak"), text);
    EXPECT_EQ(mode(file() + ".bak"), 0600u);
    // Comparing the whole listing also catches a leftover temporary file, whatever its name.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_root.file("data/Ferrolune")))
        names.insert(entry.path().filename());
    EXPECT_EQ(names,
              (std::set<std::string>{"local-agent-connections.json", "local-agent-connections.json.bak"}));

    // Saving what the file already holds writes nothing.
    test::setModified(file(), 1'700'000'000);
    empty.save(path());
    struct stat status
    {};
    ::lstat(file().c_str(), &status);
    EXPECT_EQ(status.st_mtim.tv_sec, 1'700'000'000);
}

TEST_F(LocalAgentArchiveTest, RefusesToReplaceAFileThatIsNotItsOwnAlone)
{
    const struct
    {
        const char* what;
        std::function<void(const std::string& file)> arrange;
    } rows[] = {
        {"a second name for the file",
         [](const std::string& file) { std::filesystem::create_hard_link(file, file + "-other"); }},
        {"a link in place of the backup",
         [](const std::string& file) {
             // The link's target does not exist, so a check that follows links would take the
             // backup for absent.
             std::filesystem::create_symlink(file + "-elsewhere", file + ".bak");
         }},
        {"a directory in place of the backup",
         [](const std::string& file) { std::filesystem::create_directory(file + ".bak"); }},
    };
    for (const auto& row : rows) {
        std::filesystem::remove_all(m_root.file("data"));
        // The first save leaves no backup, as there was nothing to replace, so each row can put
        // its own obstacle at that name.
        archive(1).save(path());
        const std::string before = test::readFile(file());
        row.arrange(file());
        // Two sessions against one on disk, so save cannot pass this over as unchanged content.
        EXPECT_EQ(archiveFailure([&] { archive(2).save(path()); }), Case::invalidArchive) << row.what;
        EXPECT_EQ(test::readFile(file()), before) << row.what;
        // The obstacles hinder only the replacing; the archive still loads, even with a second
        // name.
        EXPECT_EQ(LocalAgentArchive::load(path()).sessions.size(), 1) << row.what;
    }
}

TEST_F(LocalAgentArchiveTest, OnlyArchivesTheReaderCouldHaveMadeAreValid)
{
    struct Row
    {
        const char* what;
        std::function<void(LocalAgentArchive&)> change;
        bool valid;
    };
    // 400 s ahead is refused both as the read time and as a session's update time.
    const Instant future = currentInstant() + 400;
    // Each row makes one change to a valid archive of two sessions. The largest valid count is
    // 500, and the read time may be absent only when there are no sessions. Fields such as a
    // summary, steps or messages must stay unset, while the title and the evidence are free.
    const Row rows[] = {
        {"as read", [](auto&) {}, true},
        {"500 sessions", [](auto& a) { a = archive(500); }, true},
        {"501 sessions", [](auto& a) { a = archive(501); }, false},
        {"no read time, no sessions",
         [](auto& a) {
             a.sessions.clear();
             a.lastReadAt.reset();
         },
         true},
        {"no read time, one session", [](auto& a) { a.lastReadAt.reset(); }, false},
        {"read time ahead", [&](auto& a) { a.lastReadAt = future; }, false},
        {"read time not finite", [](auto& a) { a.lastReadAt = std::numeric_limits<double>::infinity(); },
         false},
        {"read time before 1970", [](auto& a) { a.lastReadAt = instantFromUnix(-1); }, false},
        {"version 2", [](auto& a) { a.version = 2; }, false},
        {"duplicate id", [](auto& a) { a.sessions[1].id = a.sessions[0].id; }, false},
        {"a summary", [](auto& a) { a.sessions[1].summary = u"s"_s; }, false},
        {"a plan step", [](auto& a) { a.sessions[1].steps.append(PlanStep{}); }, false},
        {"a message", [](auto& a) { a.sessions[1].messages.append(ConversationMessage{}); }, false},
        {"an artifact", [](auto& a) { a.sessions[1].artifacts.append(SessionArtifact{}); }, false},
        {"a next step", [](auto& a) { a.sessions[1].nextStep = u"n"_s; }, false},
        {"a phase", [](auto& a) { a.sessions[1].phase = SessionPhase::running; }, false},
        {"a demo", [](auto& a) { a.sessions[1].isDemo = true; }, false},
        {"another provider", [](auto& a) { a.sessions[1].provider = AgentProvider::claude; }, false},
        {"another id", [](auto& a) { a.sessions[1].id = u"local-directory:x"_s; }, false},
        {"update ahead", [&](auto& a) { a.sessions[1].updatedAt = future; }, false},
        {"any title and evidence",
         [](auto& a) {
             a.sessions[1].title.clear();
             a.sessions[1].evidence = EvidenceKind::imported;
         },
         true},
    };
    for (const Row& row : rows) {
        // Starting with no file lets the existence check below show whether this row's save wrote
        // anything.
        std::filesystem::remove_all(m_root.file("data"));
        LocalAgentArchive candidate = archive(2);
        row.change(candidate);
        EXPECT_EQ(candidate.isValid(currentInstant()), row.valid) << row.what;
        EXPECT_EQ(archiveFailure([&] { candidate.save(path()); }),
                  row.valid ? std::nullopt : std::optional(Case::invalidMetadata))
            << row.what;
        EXPECT_EQ(std::filesystem::exists(file()), row.valid) << row.what;
        if (row.valid || !std::isfinite(*candidate.lastReadAt))
            continue;
        // The same archive written by someone else does not load.
        std::filesystem::create_directories(m_root.file("data/Ferrolune"));
        // Encoding directly goes round the validation in save, so load has to find the same fault
        // by itself.
        test::writeFile(file(), dumpJson(encodeJson(candidate)));
        EXPECT_EQ(archiveFailure([&] { LocalAgentArchive::load(path()); }), Case::invalidArchive) << row.what;
    }
}

TEST_F(LocalAgentArchiveTest, TheFileSizeIsCappedAtEightMebibytes)
{
    std::filesystem::create_directories(m_root.file("data/Ferrolune"));
    const std::string text = dumpJson(encodeJson(archive(1)));
    // One size is exactly the maximum and the other a byte more, so the limit itself is included.
    for (const auto& [size, loads] : {std::pair{LocalAgentArchive::maximumFileSize, true},
                                      std::pair{LocalAgentArchive::maximumFileSize + 1, false}}) {
        // Trailing spaces are valid JSON, so the two files differ in nothing but size.
        test::writeFile(file(), text + std::string(static_cast<std::size_t>(size) - text.size(), ' '));
        EXPECT_EQ(archiveFailure([&] { LocalAgentArchive::load(path()); }),
                  loads ? std::nullopt : std::optional(Case::invalidArchive))
            << size;
    }
}

TEST_F(LocalAgentArchiveTest, AnArchiveThatWouldEncodePastTheCapIsNotWritten)
{
    archive(1).save(path());
    const std::string before = test::readFile(file());
    // Control characters are escaped six times their size: valid, yet too large to load back.
    LocalAgentArchive large = archive(500);
    for (AgentSession& entry : large.sessions)
        entry.title = QString(8192, QChar(1));
    // Asserted first, so that the refusal below can only come from the encoded size.
    ASSERT_TRUE(large.isValid(currentInstant()));
    EXPECT_EQ(archiveFailure([&] { large.save(path()); }), Case::invalidMetadata);
    // The refusal must come before the existing file is touched.
    EXPECT_EQ(test::readFile(file()), before);
}

TEST_F(LocalAgentArchiveTest, ADamagedArchiveStaysUntouched)
{
    std::filesystem::create_directories(m_root.file("data/Ferrolune"));
    // The texts fail at different depths: in parsing, on the absent key enabled, on the type of
    // version, and inside a session.
    const std::pair<const char*, std::string> damaged[] = {
        {"not JSON", "{\"version\":1,"},
        {"a required key missing", "{\"version\":1,\"sessions\":[]}"},
        {"a string version", "{\"version\":\"1\",\"enabled\":false,\"sessions\":[]}"},
        {"a session missing a key",
         "{\"version\":1,\"enabled\":true,\"lastReadAt\":1,\"sessions\":[{\"id\":\"x\"}]}"},
    };
    for (const auto& [what, text] : damaged) {
        test::writeFile(file(), text);
        // The marker shows that load neither rewrites nor replaces a damaged file; the text check
        // alone would miss a rewrite with equal content.
        test::setModified(file(), 1'700'000'000);
        EXPECT_EQ(archiveFailure([&] { LocalAgentArchive::load(path()); }), Case::invalidArchive) << what;
        EXPECT_EQ(test::readFile(file()), text) << what;
        struct stat status
        {};
        ::lstat(file().c_str(), &status);
        EXPECT_EQ(status.st_mtim.tv_sec, 1'700'000'000) << what;
    }
}

TEST_F(LocalAgentArchiveTest, RefusesLinks)
{
    // The real archive lies outside data, so clearing data for each row leaves it in place.
    archive(1).save(qs(m_root.file("real/local-agent-connections.json")));
    const std::string before = test::readFile(m_root.file("real/local-agent-connections.json"));
    // The first link stands in for the file itself and the second for the directory that holds it.
    const std::pair<std::string, std::string> links[] = {
        {m_root.file("real/local-agent-connections.json"), file()},
        {m_root.file("real"), m_root.file("data/Ferrolune")},
    };
    for (const auto& [target, link] : links) {
        std::filesystem::remove_all(m_root.file("data"));
        std::filesystem::create_directories(m_root.file("data/Ferrolune"));
        // Frees the name for the link. In the first row there is nothing to remove; in the second
        // it is the empty directory just created.
        std::filesystem::remove(link);
        std::filesystem::create_symlink(target, link);
        EXPECT_EQ(archiveFailure([&] { LocalAgentArchive::load(path()); }), Case::invalidArchive) << link;
        EXPECT_EQ(archiveFailure([&] { archive(2).save(path()); }), Case::invalidArchive) << link;
        // A save that followed the link would have changed this file.
        EXPECT_EQ(test::readFile(m_root.file("real/local-agent-connections.json")), before) << link;
    }
}

// A file that exists but cannot be opened must not pass for a missing one, which loads as empty
// without an error.
TEST_F(LocalAgentArchiveTest, AnUnreadableFileIsDamagedNotEmpty)
{
    archive(1).save(path());
    ASSERT_EQ(::chmod(file().c_str(), 0), 0);
    // Root may read a file whatever its mode, so the check runs without privileges, after the tree
    // has been handed over.
    test::handToUnprivileged(m_root.path());
    test::runUnprivileged(
        [&] { EXPECT_EQ(archiveFailure([&] { LocalAgentArchive::load(path()); }), Case::invalidArchive); });
}

} // namespace
} // namespace ferrolune::localAgentArchiveTest
