#include "../SessionsTestSupport.h"
#include "core/sessions/workbuddy/LocalAgentArchive.h"
#include "tests/core/storage/KilledWriters.h"

#include <gtest/gtest.h>

namespace ferrolune::localAgentArchiveCrashTest {
using namespace Qt::StringLiterals;

namespace {

using test::qs;

// Archive n: its sessions' count and titles depend on n, so a torn or mixed file never passes
// for a version. All of them valid for as long as the test runs.
LocalAgentArchive archiveVersion(int n, Instant readAt)
{
    LocalAgentArchive archive;
    archive.enabled = n % 2 == 0;
    archive.lastReadAt = readAt;
    for (int index = 0; index <= n % 7; ++index) {
        AgentSession session;
        session.id = u"workbuddy-local:"_s + QString::number(index);
        session.title = u"v"_s + QString::number(n) + u' ' + QString((n * 7919) % 4000, QChar(u'a' + n % 26));
        session.projectName = u"app"_s;
        session.provider = AgentProvider::workBuddy;
        session.updatedAt = readAt - index;
        archive.sessions.append(session);
    }
    return archive;
}

TEST(LocalAgentArchiveCrash, AKilledSaveLeavesAWholeArchiveAndAWholeEarlierBackup)
{
    test::TemporaryDirectory root;
    const QString path = qs(root.file("local-agent-connections.json"));
    const Instant readAt = currentInstant() - 60;
    // The version an archive on disk is exactly, or -1.
    const auto versionOf = [&](const QString& file) {
        const LocalAgentArchive archive = LocalAgentArchive::load(file);
        if (archive.sessions.isEmpty())
            return -1;
        const int n = archive.sessions.first().title.section(u' ', 0, 0).mid(1).toInt();
        return archive == archiveVersion(n, readAt) ? n : -1;
    };
    archiveVersion(0, readAt).save(path);

    int lastVersion = 0;
    test::killWritersMidway(
        100, 20260412, [&](int n) { archiveVersion(n, readAt).save(path); },
        [&](int first) {
            // Both load: neither is ever damaged by a save cut short.
            const int current = versionOf(path);
            const int saved = versionOf(path + u".bak"_s);
            ASSERT_GE(current, first) << "the archive is not one whole version written by this child";
            ASSERT_GE(saved, lastVersion) << "the backup is not one whole earlier version";
            ASSERT_LE(saved, current);
            lastVersion = current;
        });
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    test::expectOnlyFilesAndTemporaries(root.path(),
                                        {"local-agent-connections.json", "local-agent-connections.json.bak"});
}

} // namespace
} // namespace ferrolune::localAgentArchiveCrashTest
