/*
 * Tests the saving of workspaces and their opening as terminal windows, one script per pane. The
 * main fixture points TERMINAL at a fake terminal that logs its launches, so a test can save a
 * view, drive the open() coroutine to its end and compare the log, the scripts and the status
 * text. A derived fixture removes that setting to reach a real xterm and finds its windows through
 * /proc. Environment variables are process-wide state, so they are changed only through a guard
 * that restores them.
 */
#include "app/tools/LuneSavedViewsService.h"

#include "core/tools/LuneTerminalScript.h"
#include "platform/UptimeClock.h"
#include "tests/app/tools/model/ToolsTestSupport.h"
#include "testsupport/BuildPaths.h"
#include "testsupport/RequiredComponent.h"

#include <QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace luneSavedViewsServiceTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

const QString fakeTerminal = QString::fromStdString(test::testDataDirectory() + "/tools/fake-terminal");

// Sets one environment variable for a test and puts the previous value back.
class ScopedVariable
{
public:
    // An empty optional unsets the variable. The old value is read in the initialiser list, before
    // the body overwrites it, and an unset variable is kept apart from one set to an empty string.
    ScopedVariable(const char* name, const std::optional<QByteArray>& value)
        : m_name(name),
          m_previous(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt)
    {
        set(value);
    }
    ~ScopedVariable() { set(m_previous); }
    // A copy would restore the variable a second time, at a moment of its own.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void set(const std::optional<QByteArray>& value)
    {
        if (value)
            qputenv(m_name, *value);
        else
            qunsetenv(m_name);
    }
    // Only the pointer is kept, so the name must outlive the guard; string literals do.
    const char* m_name;
    std::optional<QByteArray> m_previous;
};

class LuneSavedViewsServiceTest : public ::testing::Test
{
protected:
    LuneSavedView workspace(int panes)
    {
        LuneSavedView view{QUuid::createUuid(), u"work"_s, {}, {}};
        for (int index = 1; index <= panes; ++index) {
            // The space in "pane 1" is there to break any script or launch that does not quote its
            // paths.
            const QString directory = qPath(work) + u"/pane %1"_s.arg(index);
            QDir().mkpath(directory);
            // Leaves a file in whatever folder the shell is in, so both the command and its
            // working directory can be checked from outside.
            view.panes.append({QUuid::createUuid(), directory, u"pwd > here"_s});
        }
        return view;
    }

    // The launches the fake terminal logged: its pid and its arguments.
    QStringList launches() const
    {
        const QString text = QString::fromStdString(readFile(log.toStdString()));
        // The log ends its lines with a newline; skipping empty parts keeps the list size equal to
        // the number of launches.
        return text.split(u'\n', Qt::SkipEmptyParts);
    }

    QStringList launchFolders(const LuneSavedViewsService& service) const
    {
        // One folder per opening. A launch directory that does not exist gives an empty list.
        return QDir(service.launchDirectory()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }

    TemporaryDirectory data;
    TemporaryDirectory work;
    const QString log = qPath(work, "terminal.log");
    // The guards come after the folders and the log path they use, and are destroyed before them,
    // so the environment never names a removed folder.
    ScopedVariable terminal{"TERMINAL", fakeTerminal.toLocal8Bit()};
    ScopedVariable logVariable{"FAKE_TERMINAL_LOG", log.toLocal8Bit()};
};

TEST_F(LuneSavedViewsServiceTest, opensEveryPaneInOrderFromOneFolder)
{
    LuneSavedViewsService service(qPath(data));
    EXPECT_TRUE(service.terminalAvailable());
    const LuneSavedView view = workspace(3);
    ASSERT_TRUE(service.save(view));
    QCoro::waitFor(service.open(view));
    EXPECT_FALSE(service.opening());
    EXPECT_FALSE(service.error());
    EXPECT_EQ(service.status(), u"已将 3/3 个目录交给终端；实际窗口和命令结果请在终端中查看。"_s);
    const QStringList folders = launchFolders(service);
    ASSERT_EQ(folders.size(), 1);
    // Equal to its own upper case: the folder name must contain no lower-case letters.
    EXPECT_EQ(folders.at(0), folders.at(0).toUpper());
    const QString folder = service.launchDirectory() + u'/' + folders.at(0);
    // Qt's permission bits are hexadecimal digits, not octal. The mask covers user, group and
    // other and leaves out the separate owner digit 0x7000, so 0x0700 means no access for group or
    // other.
    EXPECT_EQ(QFileInfo(service.launchDirectory()).permissions() & 0x0777, QFile::Permissions(0x0700));
    const QStringList logged = launches();
    ASSERT_EQ(logged.size(), 3);
    for (int index = 1; index <= 3; ++index) {
        const QString script = folder + u"/window-%1.command"_s.arg(index);
        // The struct keyword is needed because a function of the same name hides the type.
        struct stat status
        {};
        ASSERT_EQ(::stat(QFile::encodeName(script).constData(), &status), 0);
        // 07777 also covers the setuid, setgid and sticky bits, so exactly 0700 is required.
        EXPECT_EQ(status.st_mode & 07777, 0700u);
        // The fake terminal puts its arguments in brackets. The script has to be the last one,
        // right after -e, and log entry index - 1 has to belong to window index, which fixes the
        // order.
        EXPECT_TRUE(logged.at(index - 1).endsWith(u"[-e]["_s + script + u']'))
            << logged.at(index - 1).toStdString();
        // The window's command runs on after the handover; wait for what it writes.
        const QString pane = view.panes.at(index - 1).directory;
        const std::string here = (pane + u"/here"_s).toStdString();
        // The limit only keeps a lost window from hanging the test; normally the loop ends once
        // the file has text.
        const double deadline = UptimeClock::uptime() + 60;
        while (readFile(here).empty() && UptimeClock::uptime() < deadline)
            ::usleep(10000);
        EXPECT_EQ(QString::fromStdString(readFile(here)).trimmed(), pane);
    }
    QCoro::waitFor(service.open(view));
    EXPECT_EQ(launchFolders(service).size(), 2) << "every opening keeps its own folder";
}

TEST_F(LuneSavedViewsServiceTest, failedHandoverStopsAndSaysHowFarItGot)
{
    // Makes the fake terminal fail on the second script, so one of three windows is handed over.
    ScopedVariable fail("FAKE_TERMINAL_FAIL_ON", QByteArray("window-2"));
    LuneSavedViewsService service(qPath(data));
    const LuneSavedView view = workspace(3);
    ASSERT_TRUE(service.save(view));
    QCoro::waitFor(service.open(view));
    EXPECT_FALSE(service.opening());
    EXPECT_EQ(service.error(), u"打开未完成：已交给终端 1 个目录。请检查终端后再重试，避免重复执行命令。"_s);
    EXPECT_EQ(service.status(), u"已将 1/3 个目录交给终端；实际窗口和命令结果请在终端中查看。"_s);
    // value() gives an empty string if there is no folder, where at() would stop the test program.
    const QString folder = service.launchDirectory() + u'/' + launchFolders(service).value(0);
    // The second script exists and the third does not: a script is written just before its own
    // handover, so a failure leaves nothing for later windows.
    EXPECT_TRUE(QFile::exists(folder + u"/window-2.command"_s));
    EXPECT_FALSE(QFile::exists(folder + u"/window-3.command"_s));
}

TEST_F(LuneSavedViewsServiceTest, refusalsWriteNothing)
{
    const TemporaryDirectory emptyBin;
    LuneSavedView missing = workspace(3);
    // Only the middle pane is broken. Nothing may be launched for the sound first pane either, so
    // the folders have to be checked before the first window.
    missing.panes[1].directory += u"-gone"_s;
    {
        // With no TERMINAL and an empty PATH no terminal can be found. The block ends both guards,
        // so the service built after it sees the fake terminal again.
        ScopedVariable none("TERMINAL", std::nullopt);
        ScopedVariable path("PATH", qPath(emptyBin).toLocal8Bit());
        LuneSavedViewsService service(qPath(data));
        EXPECT_FALSE(service.terminalAvailable());
        const LuneSavedView view = workspace(1);
        ASSERT_TRUE(service.save(view));
        QCoro::waitFor(service.open(view));
        EXPECT_EQ(service.error(), u"未找到终端。请安装一个终端，或用环境变量 TERMINAL 指定你的终端。"_s);
        EXPECT_FALSE(QFile::exists(service.launchDirectory()));
    }
    LuneSavedViewsService service(qPath(data));
    // Saving accepts a folder that does not exist; it is opening that refuses it.
    ASSERT_TRUE(service.save(missing));
    QCoro::waitFor(service.open(missing));
    EXPECT_EQ(service.error(), u"工作目录不存在或不是文件夹。"_s);
    EXPECT_FALSE(QFile::exists(service.launchDirectory()));

    LuneSavedView stale = workspace(1);
    ASSERT_TRUE(service.save(stale));
    // Changed after saving, so it no longer equals the stored record with the same id.
    stale.name = u"renamed"_s;
    QCoro::waitFor(service.open(stale));
    LuneSavedView deleted = workspace(1);
    deleted.deletedAt = 3;
    ASSERT_TRUE(service.save(deleted));
    QCoro::waitFor(service.open(deleted));
    // The log covers the whole test, so it also shows that the missing terminal and the missing
    // folder launched nothing.
    EXPECT_TRUE(launches().isEmpty()) << "a stale or deleted copy never opens";
}

TEST_F(LuneSavedViewsServiceTest, launchFolderLinkIsNotFollowed)
{
    const TemporaryDirectory elsewhere;
    LuneSavedViewsService service(qPath(data));
    // The link takes the launch directory's place before the first opening. Creating it would fail
    // if the service had already made the directory.
    ASSERT_EQ(::symlink(elsewhere.path().c_str(), service.launchDirectory().toLocal8Bit().constData()), 0);
    const LuneSavedView view = workspace(1);
    ASSERT_TRUE(service.save(view));
    QCoro::waitFor(service.open(view));
    EXPECT_EQ(service.error(), u"打开未完成：已交给终端 0 个目录。请检查终端后再重试，避免重复执行命令。"_s);
    // Scripts written through the link would have landed here.
    EXPECT_TRUE(directoryEntries(elsewhere.path()).empty());
}

TEST_F(LuneSavedViewsServiceTest, cancelStopsBeforeTheNextWindow)
{
    LuneSavedViewsService service(qPath(data));
    const LuneSavedView view = workspace(3);
    ASSERT_TRUE(service.save(view));
    // Cancelling while idle only sets the status. It must not linger: the opening below still gets
    // to its first window.
    service.cancelPendingOpens();
    EXPECT_EQ(service.status(), u"已取消后续打开。已经交给终端的窗口请在终端中关闭。"_s);
    // The coroutine runs as soon as it is called, up to its first suspension, so the cancel below
    // falls in the middle of an opening.
    QCoro::Task<void> opening = service.open(view);
    EXPECT_TRUE(service.opening()) << "suspended in the handover of window 1";
    service.cancelPendingOpens();
    // A task can only be moved. Waiting for it lets the handover already begun finish.
    QCoro::waitFor(std::move(opening));
    EXPECT_FALSE(service.opening());
    // Window 1 had been handed over and is counted; windows 2 and 3 were never launched.
    EXPECT_EQ(launches().size(), 1);
    EXPECT_EQ(service.status(), u"已将 1/3 个目录交给终端；实际窗口和命令结果请在终端中查看。"_s);
}

TEST_F(LuneSavedViewsServiceTest, aTerminalThatLivesOnDoesNotHoldTheOpening)
{
    // Keeps the fake terminal alive after its launch, like a terminal whose process stays with its
    // window.
    ScopedVariable linger("FAKE_TERMINAL_LINGER", QByteArray("1"));
    LuneSavedViewsService service(qPath(data));
    const LuneSavedView view = workspace(1);
    ASSERT_TRUE(service.save(view));
    const double started = UptimeClock::uptime();
    QCoro::waitFor(service.open(view));
    // Waiting for the terminal to exit would run past this bound; a handover has to count as done
    // while the process lives.
    EXPECT_LT(UptimeClock::uptime() - started, 10.0);
    EXPECT_FALSE(service.opening());
    EXPECT_FALSE(service.error());
    // The lingering process has to be killed here. Its pid is the first field of the log line,
    // ahead of the arguments.
    const QStringList logged = launches();
    ASSERT_EQ(logged.size(), 1);
    ::kill(logged.at(0).section(u' ', 0, 0).toInt(), SIGKILL);
}

TEST_F(LuneSavedViewsServiceTest, storeRulesAndTheLoadFailureMessage)
{
    LuneSavedViewsService service(qPath(data));
    // No panes at all, which is below the minimum of one.
    EXPECT_FALSE(service.save(LuneSavedView{QUuid::createUuid(), u"x"_s, {}, {}}));
    EXPECT_EQ(service.error(), u"请填写名称、1–6 个绝对工作目录与有效命令。"_s);
    for (int index = 0; index < 100; ++index)
        ASSERT_TRUE(service.save(workspace(1)));
    EXPECT_FALSE(service.save(workspace(1)));
    EXPECT_EQ(service.error(), u"最多保存 100 项（含已删除项）。"_s);
    // A copy with the id of a stored view, so it replaces entry 7 even though the store is full.
    LuneSavedView changed = service.views().at(7);
    changed.name = u"changed"_s;
    EXPECT_TRUE(service.save(changed));
    EXPECT_EQ(service.views().at(7).name, u"changed"_s);

    // One pane above the limit of six, with the other fields well formed, so the count alone makes
    // the file invalid.
    const std::string seven =
        R"([{"id":"6F1C2A4E-93B1-4C1E-8F0A-1B2C3D4E5F60","name":"w","panes":[)"
        R"({"id":"00000000-0000-4000-8000-000000000001","directory":"/","command":""},)"
        R"({"id":"00000000-0000-4000-8000-000000000002","directory":"/","command":""},)"
        R"({"id":"00000000-0000-4000-8000-000000000003","directory":"/","command":""},)"
        R"({"id":"00000000-0000-4000-8000-000000000004","directory":"/","command":""},)"
        R"({"id":"00000000-0000-4000-8000-000000000005","directory":"/","command":""},)"
        R"({"id":"00000000-0000-4000-8000-000000000006","directory":"/","command":""},)"
        R"({"id":"00000000-0000-4000-8000-000000000007","directory":"/","command":""}]}])";
    writeFile(data.file("saved-views.json"), seven);
    service.reload();
    EXPECT_EQ(service.error(), u"保存内容无效或无法读取，原文件已保留。"_s);
    // A failed reload keeps the old list in memory but blocks saving and opening, so the list on
    // show cannot overwrite a file that was not understood.
    EXPECT_EQ(service.views().size(), 100) << "the list loaded before stays";
    EXPECT_FALSE(service.save(changed));
    EXPECT_EQ(service.error(), u"保存内容无效或无法读取，原文件已保留。"_s);
    QCoro::waitFor(service.open(changed));
    EXPECT_TRUE(launches().isEmpty());
    EXPECT_EQ(readFile(data.file("saved-views.json")), seven);
}

// A real terminal: run under an X server (xvfb-run) with xterm installed.
class RealTerminalTest : public LuneSavedViewsServiceTest
{
protected:
    void SetUp() override
    {
        FERROLUNE_REQUIRE_COMPONENT(
            !qEnvironmentVariableIsEmpty("DISPLAY") && QFile::exists(u"/usr/bin/xterm"_s),
            "needs an X display and xterm (run under xvfb-run; scripts/setup installs xterm)");
    }

    // A workspace whose windows' shells each write their own pid: the one that then stays as
    // the interactive shell.
    LuneSavedView recordingWorkspace(int panes)
    {
        LuneSavedView view = workspace(panes);
        // The command runs in a child of the window's shell, so $PPID is the pid of the shell that
        // stays.
        for (LuneSavedPane& pane : view.panes)
            pane.command = u"echo $PPID > shell.pid"_s;
        return view;
    }

    // The pane's interactive shell and the terminal window that is its parent, once it runs.
    static std::pair<pid_t, pid_t> windowOf(const LuneSavedPane& pane)
    {
        const std::string file = (pane.directory + u"/shell.pid"_s).toStdString();
        const double deadline = UptimeClock::uptime() + 60;
        while (readFile(file).empty() && UptimeClock::uptime() < deadline)
            ::usleep(10000);
        const pid_t shell = std::atoi(readFile(file).c_str());
        // An empty file, after the time limit, reads as 0; the pair of zeros tells the caller that
        // no shell was found.
        if (shell <= 0)
            return {0, 0};
        const QString stat = QString::fromStdString(readFile("/proc/" + std::to_string(shell) + "/stat"));
        // The line reads like "42 (bash) S 41 ...". Cutting after ") " skips the name, which may
        // contain spaces, and leaves "S 41 ..."; field 1 of that is the parent, 41.
        return {shell, stat.section(u") "_s, 1).section(u' ', 1, 1).toInt()};
    }

    static QString run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.start(program, arguments);
        // The result is not looked at: a program that cannot start gives an empty string, which
        // callers have to check for.
        process.waitForFinished(30000);
        return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    }

    // Built after the base fixture's members, so it overrides the fake terminal, and undone before
    // them. The search then falls to the PATH set below.
    ScopedVariable m_none{"TERMINAL", std::nullopt};
    ScopedVariable m_path{"PATH", QByteArray("/usr/bin:/bin")};
};

TEST_F(RealTerminalTest, realTerminalWindowsOpenInTheirFolders)
{
    LuneSavedViewsService service(qPath(data));
    const LuneSavedView view = recordingWorkspace(2);
    ASSERT_TRUE(service.save(view));
    QCoro::waitFor(service.open(view));
    EXPECT_FALSE(service.error());
    EXPECT_EQ(service.status(), u"已将 2/2 个目录交给终端；实际窗口和命令结果请在终端中查看。"_s);
    for (const LuneSavedPane& pane : view.panes) {
        const auto [shell, window] = windowOf(pane);
        ASSERT_GT(shell, 0);
        // The link under /proc shows the folder the shell is really in, without asking the shell.
        const QString cwd = QFile::symLinkTarget(u"/proc/%1/cwd"_s.arg(shell));
        EXPECT_EQ(cwd, pane.directory);
        // The window is the shell's parent; it goes with its process.
        EXPECT_TRUE(readFile("/proc/" + std::to_string(window) + "/cmdline").find("xterm") !=
                    std::string::npos);
        ::kill(window, SIGKILL);
        ::kill(shell, SIGKILL);
    }
}

// Under a locale that is not UTF-8 xterm reads the title's bytes one by one: the title must
// still reach the window, and nothing of it the terminal's text.
TEST_F(RealTerminalTest, realTerminalWindowsTitledUnderCLocale)
{
    // Set before the opening because the terminal inherits the environment. LC_ALL outranks the
    // other locale variables.
    const ScopedVariable all("LC_ALL", QByteArray("C"));
    const ScopedVariable language("LANG", QByteArray("C"));
    LuneSavedViewsService service(qPath(data));
    const LuneSavedView view = recordingWorkspace(1);
    ASSERT_TRUE(service.save(view));
    QCoro::waitFor(service.open(view));
    const LuneSavedPane& pane = view.panes.constFirst();
    const auto [shell, window] = windowOf(pane);
    // Checked before the pid is used: 0 would make the kill at the end signal the test's own
    // process group.
    ASSERT_GT(window, 0);
    const QString expected = LuneTerminalScript::title(view.name, pane);
    // --sync waits until a window of that process exists. More than one may match, so only the
    // first line is used.
    const QString id = run(u"xdotool"_s, {u"search"_s, u"--sync"_s, u"--pid"_s, QString::number(window)})
                           .section(u'\n', 0, 0);
    ASSERT_FALSE(id.isEmpty());
    // The title sequence was written before the shell started; xterm may still be reading it.
    QString title;
    // Reads the title again until it matches or 30 seconds have passed; the last title read is
    // kept, so a mismatch shows what was there.
    const double deadline = UptimeClock::uptime() + 30;
    while ((title = run(u"xdotool"_s, {u"getwindowname"_s, id})) != expected &&
           UptimeClock::uptime() < deadline)
        ::usleep(20000);
    EXPECT_EQ(title, expected);
    ::kill(window, SIGKILL);
    ::kill(shell, SIGKILL);
}

} // namespace

} // namespace luneSavedViewsServiceTest
