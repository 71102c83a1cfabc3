/*
 * Drives the file chooser against a mocked desktop portal on a private bus, and without any portal
 * to see the fallback. A test opens the chooser, reads back the OpenFile call the mock recorded,
 * takes the handle token from its options and emits the Response signal for that token. The signal
 * reaches the chooser through the event loop, and its outcome lands in a list that the test waits
 * on. The mock has to own the portal's bus name before the chooser opens, or the fallback is used.
 */
#include "platform/FileChooser.h"

#include "tests/testsupport/dbus/PrivateBus.h"
#include "testsupport/RequiredComponent.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace ferrolune::fileChooserTest {
namespace {

using namespace Qt::StringLiterals;
using test::PrivateBus;

const QString portal = u"org.freedesktop.portal.Desktop"_s;
const QString portalPath = u"/org/freedesktop/portal/desktop"_s;
const QString mockInterface = u"org.freedesktop.DBus.Mock"_s;

// Polls the condition while running the event loop, because D-Bus signals are delivered there. The
// condition is tested before the deadline, so one that already holds returns at once; otherwise it
// gives up after 10 seconds.
bool waitUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(10000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// The desktop portal mocked on a private bus; the test answers each request itself.
class FileChooserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QCoreApplication::instance() == nullptr) {
            // QCoreApplication keeps references to argc and argv for its whole life, so they are
            // static and outlast this call. The object is shared by later tests and not deleted
            // here.
            static int argc = 1;
            static char name[] = "platform_tests";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
        FERROLUNE_REQUIRE_COMPONENT(PrivateBus::hasDbusmock(),
                                    "python3-dbusmock is not installed (scripts/setup installs it)");
        ASSERT_TRUE(bus.start());
        // This fallback answers from inside the call, so an open() that uses it has finished by
        // the time it returns.
        chooser = std::make_unique<FileChooser>(
            [this](const QString&, const QString& folder, FileChooser& self) {
                ++fallbacks;
                fallbackFolder = folder;
                self.finish(FileChooser::Outcome::cancelled);
            },
            bus.connection);
        QObject::connect(chooser.get(), &FileChooser::finished,
                         [this](FileChooser::Outcome outcome, const QUrl& url) {
                             outcomes.append({outcome, url});
                         });
    }

    void TearDown() override
    {
        // The chooser goes first, while the bus connection it was given still exists.
        chooser.reset();
        mock.kill();
        mock.waitForFinished();
    }

    void startPortal()
    {
        // The mock must join the private bus; with the inherited address it would try to claim the
        // portal name on the user's own session.
        mock.setProcessEnvironment(bus.environment(u"DBUS_SESSION_BUS_ADDRESS"_s));
        mock.start(PrivateBus::python,
                   {u"-m"_s, u"dbusmock"_s, portal, portalPath, u"org.freedesktop.portal.FileChooser"_s});
        // Starting the process is not enough: a method call sent before the name is registered
        // would find no receiver.
        ASSERT_TRUE(
            waitUntil([this] { return bus.connection.interface()->isServiceRegistered(portal).value(); }));
        // OpenFile takes two strings and an option map and returns an object path. The returned
        // path is fixed and differs from the one respond() emits on, so the answer cannot be found
        // through it alone.
        call(portalPath, u"AddMethod"_s,
             {u"org.freedesktop.portal.FileChooser"_s, u"OpenFile"_s, u"ssa{sv}"_s, u"o"_s,
              u"ret = dbus.ObjectPath('/org/freedesktop/portal/desktop/request/1')"_s});
    }

    // Calls the mock's control interface, not the portal's, and blocks until the reply arrives.
    QDBusMessage call(const QString& path, const QString& method, const QVariantList& arguments)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(portal, path, mockInterface, method);
        message.setArguments(arguments);
        return bus.connection.call(message);
    }

    // The OpenFile call the portal received: parent, title and options.
    QVariantList openFileCall()
    {
        // Each recorded call is a structure of time, method name and argument list. The loop
        // overwrites the arguments each time, so the last call remains, and with no call the list
        // stays empty.
        const QDBusMessage reply = call(portalPath, u"GetCalls"_s, {});
        const QDBusArgument calls = reply.arguments().value(0).value<QDBusArgument>();
        QVariantList arguments;
        calls.beginArray();
        while (!calls.atEnd()) {
            quint64 time = 0;
            QString method;
            calls.beginStructure();
            calls >> time >> method >> arguments;
            calls.endStructure();
        }
        calls.endArray();
        return arguments;
    }

    // Answers the request that the chooser's handle token names.
    void respond(const QString& token, uint response, const QVariantMap& results)
    {
        // The request path holds the caller's unique bus name without its colon and with dots
        // turned into underscores: :1.42 becomes 1_42, giving .../request/1_42/ followed by the
        // token.
        QString sender = bus.connection.baseService().mid(1);
        sender.replace(u'.', u'_');
        const QString path = portalPath + u"/request/"_s + sender + u'/' + token;
        call(portalPath, u"EmitSignalDetailed"_s,
             {u"org.freedesktop.portal.Request"_s, u"Response"_s, u"ua{sv}"_s,
              QVariantList{response, results},
              QVariantMap{{u"path"_s, QVariant::fromValue(QDBusObjectPath(path))}}});
    }

    PrivateBus bus{u"file-chooser-test"_s};
    QProcess mock;
    int fallbacks = 0;
    QString fallbackFolder;
    std::unique_ptr<FileChooser> chooser;
    QList<std::pair<FileChooser::Outcome, QUrl>> outcomes;
};

TEST_F(FileChooserTest, asksThePortalAndReadsItsAnswer)
{
    startPortal();
    // The portal's response codes: 0 for success, 1 for cancelled by the user, 2 for ended in some
    // other way.
    const struct
    {
        uint response;
        FileChooser::Outcome outcome;
        QUrl url;
    } cases[] = {
        {0, FileChooser::Outcome::chosen, QUrl(u"file:///home/me/log.jsonl"_s)},
        {1, FileChooser::Outcome::cancelled, {}},
        {2, FileChooser::Outcome::failed, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.response);
        // Without this, the wait below would be met at once by the outcome of the previous round.
        outcomes.clear();
        chooser->open(u"Choose"_s, QDir::rootPath(), 0x2a00005);
        const QVariantList arguments = openFileCall();
        ASSERT_EQ(arguments.size(), 3);
        // The window id is written in hexadecimal without a prefix: 0x2a00005 becomes x11:2a00005.
        EXPECT_EQ(arguments[0].toString(), u"x11:2a00005"_s);
        EXPECT_EQ(arguments[1].toString(), u"Choose"_s);
        // The option map is nested inside a variant, so it arrives as an undecoded D-Bus argument
        // and needs qdbus_cast.
        const QVariantMap options = qdbus_cast<QVariantMap>(arguments[2]);
        const QString token = options.value(u"handle_token"_s).toString();
        EXPECT_TRUE(token.startsWith(u"ferrolune_"_s));
        EXPECT_TRUE(options.contains(u"filters"_s));
        // The portal takes the folder as bytes with a terminating zero, so the root directory is
        // two bytes long.
        EXPECT_EQ(options.value(u"current_folder"_s).toByteArray(), QByteArray("/", 2));
        // The file is sent with each response code, so the cancelled and failed rounds also show
        // that it is ignored there.
        respond(token, test.response, {{u"uris"_s, QStringList{u"file:///home/me/log.jsonl"_s}}});
        ASSERT_TRUE(waitUntil([this] { return !outcomes.isEmpty(); }));
        EXPECT_EQ(outcomes.constFirst().first, test.outcome);
        EXPECT_EQ(outcomes.constFirst().second, test.url);
        EXPECT_FALSE(chooser->isOpen());
        // Each round then starts with an empty call log and cannot read the OpenFile call of the
        // one before.
        call(portalPath, u"ClearCalls"_s, {});
    }
    EXPECT_EQ(fallbacks, 0);
}

TEST_F(FileChooserTest, withoutAPortalTheFallbackAsks)
{
    // A folder that is not there starts the chooser at home.
    chooser->open(u"Choose"_s, u"/nonexistent/folder"_s);
    // No mock was started, so nobody owns the portal name. The outcome is already there without
    // waiting, because the fallback finishes within open().
    EXPECT_EQ(fallbacks, 1);
    EXPECT_EQ(fallbackFolder, QDir::homePath());
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_EQ(outcomes.constFirst().first, FileChooser::Outcome::cancelled);
}

} // namespace
} // namespace ferrolune::fileChooserTest
