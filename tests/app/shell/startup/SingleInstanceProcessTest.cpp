/*
 * Starts the built application as child processes and checks how copies on the same or on
 * different data directories treat each other, and how signals end them. A bus name made from the
 * bundle identifier and the resolved directory ties the tests together: they claim it to play a
 * running copy, or watch it to learn that a copy is up. Exit status, exit code and the directory's
 * lease then show how a copy ended. The tests need a session bus, and their waits run the event
 * loop wherever the test itself has to answer on that bus.
 */
#include "DelegateFixture.h"
#include "core/storage/AppDataLease.h"
#include "platform/SingleInstance.h"
#include "testsupport/BuildPaths.h"
#include "testsupport/RequiredComponent.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <array>
#include <csignal>

namespace ferrolune::test::singleInstanceProcessTest {
namespace {

using namespace Qt::StringLiterals;

// Given to the children and used in nameOf alike; if the two differed, the tests would claim and
// watch a name that no copy uses.
const QString bundleIdentifier = u"app.ferrolune.Ferrolune.ProcessTests"_s;

// The real application, started on a data directory with an empty home, on this test's
// session bus (the tests run under dbus-run-session).
class SingleInstanceProcess : public DelegateFixture
{
protected:
    void SetUp() override
    {
        FERROLUNE_REQUIRE_COMPONENT(QDBusConnection::sessionBus().isConnected(),
                                    "no session bus (run under dbus-run-session)");
    }

    // By default the child's errors go straight to the test's own output. A caller that has to
    // read them asks for separate channels.
    std::unique_ptr<QProcess> start(const QString& directory,
                                    QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel)
    {
        auto process = std::make_unique<QProcess>();
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"FerroluneDataDirectory"_s, directory);
        environment.insert(u"CFBundleIdentifier"_s, bundleIdentifier);
        environment.insert(u"HOME"_s, QString::fromStdString(temporary.file("home")));
        // Lets the application run without a display.
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(channels);
        process->start(QString::fromStdString(binaryDirectory() + "/Ferrolune"), {});
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }

    static QString nameOf(const QString& directory)
    {
        // Resolving the path gives a directory and a link to it the same name. It yields an empty
        // path for a missing directory, so the directory has to be created first.
        return SingleInstance::busName(bundleIdentifier, QDir(directory).canonicalPath());
    }

    static bool nameOwned(const QString& name)
    {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value();
    }

    static void stop(QProcess& process)
    {
        // Asks for an orderly end and kills the process only if it is still running after ten
        // seconds.
        process.terminate();
        if (!process.waitForFinished(10000))
            process.kill();
    }

    QString makeDirectory(const char* name)
    {
        const QString path = QString::fromStdString(temporary.file(name));
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }
};

// This test holds the name the way a running copy does; a copy on the same directory, or on a
// link to it, asks it to reopen and leaves before touching the directory.
TEST_F(SingleInstanceProcess, ASecondCopyReopensTheFirstAndExits)
{
    const QString directory = makeDirectory("shared");
    const QString link = QString::fromStdString(temporary.file("link"));
    ASSERT_TRUE(QFile::link(directory, link));

    for (const QString& started : {directory, link}) {
        SCOPED_TRACE(started.toStdString());
        // A connection of its own, apart from the shared session bus that nameOwned uses, so the
        // claim can be dropped completely after each round.
        auto bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"first"_s);
        {
            // The inner scope ends the instance before its connection is closed, and the next
            // round can claim the same name again.
            SingleInstance first(bus);
            ASSERT_EQ(first.claim(nameOf(directory)), SingleInstance::Claim::primary);
            // Set up before the second copy starts, so its request cannot be missed.
            QSignalSpy reopened(&first, &SingleInstance::reopenRequested);

            auto second = start(started);
            // The reopen request reaches the first instance through this event loop; a blocking
            // wait on the process would not deliver it.
            ASSERT_TRUE(QTest::qWaitFor([&] { return second->state() == QProcess::NotRunning; }, 20000));
            EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(second->exitCode(), 0);
            EXPECT_EQ(reopened.count(), 1);
            // The test holds only the name and never takes the lease, so a lock file here could
            // only come from the second copy.
            EXPECT_FALSE(QFile::exists(directory + u"/.ferrolune-instance.lock"_s));
        }
        QDBusConnection::disconnectFromBus(u"first"_s);
    }
}

TEST_F(SingleInstanceProcess, CopiesOnOtherDirectoriesKeepRunning)
{
    const QString mine = makeDirectory("mine");
    const QString other = makeDirectory("other");
    auto bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"mine"_s);
    {
        SingleInstance first(bus);
        ASSERT_EQ(first.claim(nameOf(mine)), SingleInstance::Claim::primary);

        auto copy = start(other);
        // Owning its name shows that the copy got past the check for another instance, not merely
        // that its process started.
        EXPECT_TRUE(QTest::qWaitFor([&] { return nameOwned(nameOf(other)); }, 20000));
        EXPECT_EQ(copy->state(), QProcess::Running);
        stop(*copy);
    }
    QDBusConnection::disconnectFromBus(u"mine"_s);
}

TEST_F(SingleInstanceProcess, OfTwoStartedAtOnceExactlyOneStays)
{
    const QString directory = makeDirectory("raced");
    // Both are started before either is looked at, so they really compete for the name.
    std::array<std::unique_ptr<QProcess>, 2> copies{start(directory), start(directory)};

    const auto finished = [&copies] {
        return std::count_if(copies.begin(), copies.end(),
                             [](const auto& copy) { return copy->state() == QProcess::NotRunning; });
    };
    // Fails as well if both leave: the count would then be 2 and never come back to 1.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished() == 1; }, 20000));
    // The survivor owns the name; give a wrong second exit the time to show.
    EXPECT_TRUE(QTest::qWaitFor([&] { return nameOwned(nameOf(directory)); }, 20000));
    QTest::qWait(500);
    EXPECT_EQ(finished(), 1);
    for (const auto& copy : copies) {
        // Either of the two may win, so the roles are told apart here: the loser must have left
        // with 0, and the survivor is ended by the test.
        if (copy->state() == QProcess::NotRunning)
            EXPECT_EQ(copy->exitCode(), 0);
        else
            stop(*copy);
    }
}

// Either signal takes the orderly road: a normal exit, the lease given back.
TEST_F(SingleInstanceProcess, TerminationSignalsEndTheCopyInOrder)
{
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        // Each signal gets a fresh directory, so nothing left by the first round can affect the
        // second.
        const QString directory = makeDirectory(signalNumber == SIGTERM ? "term" : "int");
        auto copy = start(directory);
        // Signalling earlier could hit the process before it handles signals and end it by the
        // default action.
        ASSERT_TRUE(QTest::qWaitFor([&] { return nameOwned(nameOf(directory)); }, 20000));
        ::kill(static_cast<pid_t>(copy->processId()), signalNumber);
        ASSERT_TRUE(QTest::qWaitFor([&] { return copy->state() == QProcess::NotRunning; }, 20000));
        // A process killed by the default action of the signal would be reported as a crash exit.
        EXPECT_EQ(copy->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(copy->exitCode(), 0);
        // Taking the lease throws while another process holds it, so this shows that it was given
        // back. The temporary lease ends at once.
        EXPECT_NO_THROW(AppDataLease lease(directory));
    }
}

// While the alert that the data directory is in use is up (its own loop runs before the
// application's), either signal ends the copy at once with the alert's status.
TEST_F(SingleInstanceProcess, TerminationSignalsEndTheRefusedDirectoryAlert)
{
    for (const int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        const QString directory = makeDirectory(signalNumber == SIGTERM ? "held-term" : "held-int");
        // Taken before the copy starts and held to the end of the round, so the copy is refused
        // throughout.
        const AppDataLease held(directory);
        auto copy = start(directory, QProcess::SeparateChannels);
        // The alert says why on standard error just before it shows.
        copy->setReadChannel(QProcess::StandardError);
        // Output can arrive in pieces, so it is gathered and the whole of it searched each time;
        // one read could end in the middle of the message.
        QByteArray said;
        const auto alerted = [&said] {
            return said.contains("无法打开本机数据目录") ||
                   said.contains("Cannot open the local data folder");
        };
        // Ends when the message has arrived, and also when the copy exits or stays silent for 30
        // seconds; the assertion then prints what was said.
        while (!alerted() && copy->waitForReadyRead(30000))
            said += copy->readAllStandardError();
        ASSERT_TRUE(alerted()) << said.toStdString();
        ::kill(static_cast<pid_t>(copy->processId()), signalNumber);
        // A blocking wait will do here, because this test answers nothing on the bus.
        ASSERT_TRUE(copy->waitForFinished(30000)) << "the alert kept the copy running";
        EXPECT_EQ(copy->exitStatus(), QProcess::NormalExit);
        // The same status that launching gives without the lease, so the signal does not replace
        // it with one of its own.
        EXPECT_EQ(copy->exitCode(), 1);
    }
}

} // namespace
} // namespace ferrolune::test::singleInstanceProcessTest
