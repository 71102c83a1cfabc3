/*
 * Checks how an application id is resolved to a desktop entry across the XDG data directories, and
 * how a running program is matched to its entry to tell when it was launched. The fixture points
 * the search at three directories, home, local and system, in falling order of precedence, and
 * tests install entries into them by name. The launch test starts a real child process, waits
 * until it has become the program, asks for its start time and then ends it.
 */
#include "platform/DesktopApplications.h"

#include "testsupport/StoredText.h"
#include "testsupport/TemporaryDirectory.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace desktopApplicationsTest {

using namespace ferrolune;
using ferrolune::test::qs;
using namespace Qt::StringLiterals;

namespace {

// Points the XDG data directories into a temporary tree for one test.
class DesktopApplicationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_home = qgetenv("XDG_DATA_HOME");
        m_dirs = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_HOME", m_root.file("home").c_str());
        // The order in this list is the search order: local is asked before system, and both come
        // after XDG_DATA_HOME.
        qputenv("XDG_DATA_DIRS", (m_root.file("local") + ":" + m_root.file("system")).c_str());
    }
    void TearDown() override
    {
        qputenv("XDG_DATA_HOME", m_home);
        qputenv("XDG_DATA_DIRS", m_dirs);
    }

    // Writes an entry with the given keys and returns its path, replacing an earlier file of the
    // same id. The action group at the end carries its own Type=Link, so a reader that runs past
    // the main group would take the wrong type.
    std::string install(const std::string& dir, const std::string& id, const std::string& keys) const
    {
        std::filesystem::create_directories(m_root.file(dir + "/applications"));
        const std::string path = m_root.file(dir + "/applications/" + id + ".desktop");
        test::writeFile(path, "# entry\n[Desktop Entry]\n" + keys + "\n[Desktop Action new]\nType=Link\n");
        return path;
    }

    test::TemporaryDirectory m_root;
    QByteArray m_home;
    QByteArray m_dirs;
};

TEST_F(DesktopApplicationsTest, TheFirstEntryOfAnIdDecides)
{
    // Entries are added from the lowest precedence to the highest, so each new file shadows those
    // before it. The hidden one in local must end the search rather than let it go on to system.
    install("system", "app", "Type=Application\nExec=app");
    EXPECT_EQ(DesktopApplications::entry(u"app"_s), qs(m_root.file("system/applications/app.desktop")));
    install("local", "app", "Type=Application\nHidden=true");
    EXPECT_FALSE(DesktopApplications::entry(u"app"_s)) << "a hidden entry hides the application";
    install("home", "app", "Type=Application\nExec=app");
    EXPECT_EQ(DesktopApplications::entry(u"app"_s), qs(m_root.file("home/applications/app.desktop")));

    install("home", "link", "Type=Link\nURL=https://example.org");
    install("home", "noentry", "");
    // This replaces the file just installed, leaving a Type key but no [Desktop Entry] group to
    // hold it.
    test::writeFile(m_root.file("home/applications/noentry.desktop"), "[Other]\nType=Application\n");
    for (const QString& id :
         {u"link"_s, u"noentry"_s, u"missing"_s, u"../home/applications/app"_s, QString()})
        EXPECT_FALSE(DesktopApplications::entry(id)) << id.toStdString();
}

TEST_F(DesktopApplicationsTest, ALaunchDateOnlyWhileTheProgramRuns)
{
    // A program of its own name, so no other process of this user can be taken for it.
    const std::string program = m_root.file("bin/ferrolune-test-app");
    std::filesystem::create_directories(m_root.file("bin"));
    std::filesystem::copy_file("/bin/sleep", program);
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    // The program path is quoted and followed by the field code %U; program() has to strip both to
    // get the bare path.
    const QString entry = qs(install("home", "test-app", "Type=Application\nExec=\"" + program + "\" %U"));
    EXPECT_EQ(DesktopApplications::program(entry), qs(program));
    EXPECT_FALSE(DesktopApplications::launchedAt(entry));

    const double before = static_cast<double>(QDateTime::currentSecsSinceEpoch());
    // This pipe tells the parent when exec is done. Until then the child is still a copy of the
    // test program, and a lookup could miss it. The child's write end closes on exec and the
    // parent closes its own copy, so the read below sees the end of the stream.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        ::fcntl(ready[1], F_SETFD, FD_CLOEXEC);
        ::execl(program.c_str(), program.c_str(), "1000", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ready[1]);
    // The pipe closes when exec succeeds.
    char ignored;
    // A failed exec also gives 0 here, because _exit closes the pipe too; the missing launch date
    // then fails the test further down.
    ASSERT_EQ(::read(ready[0], &ignored, 1), 0);
    ::close(ready[0]);
    // The answer is taken while the child lives, but checked only after the child is killed and
    // reaped, so a failed assertion leaves no process behind.
    const auto launched = DesktopApplications::launchedAt(entry);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(launched);
    // The boot time is known to the second only.
    EXPECT_GE(*launched, before - 2);
    EXPECT_LE(*launched, static_cast<double>(QDateTime::currentSecsSinceEpoch()) + 2);
    // The same entry gives no date once its process has been reaped.
    EXPECT_FALSE(DesktopApplications::launchedAt(entry));
}

} // namespace

} // namespace desktopApplicationsTest
