// A newcomer connects the two agents served over loopback from their forms, with the application
// assembled as it runs: OpenCode by its address, dsh by a pasted launch URL.
#include "DelegateFixture.h"
#include "app/connections/ConnectionsPageModel.h"
#include "app/harness/DeepSeekHarnessConnectionForm.h"
#include "app/servers/OpenCodeServerConnectionForm.h"
#include "app/store/FerroluneStore.h"
#include "app/workbench/FerroluneWorkbenchStore.h"
#include "tests/core/harness/FakeDsh.h"
#include "tests/core/harness/HarnessTestSupport.h"
#include "testsupport/network/LoopbackHttpServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

namespace ferrolune::test::newcomerServicesTest {
namespace {

using namespace Qt::StringLiterals;
using ferrolune::loopback::LoopbackHttpServer;

class NewcomerServices : public DelegateFixture
{
protected:
    NewcomerServices() : m_home(QFile::encodeName(QString::fromStdString(temporary.file("home"))))
    {
        QDir().mkpath(QString::fromStdString(temporary.file("home")));
    }

    // Launches the application and shows its connections page.
    FerroluneStore& launch()
    {
        auto& launched = makeDelegate();
        EXPECT_EQ(launched.applicationDidFinishLaunching(), std::nullopt);
        FerroluneStore& store = *launched.store();
        m_workbench = std::make_unique<FerroluneWorkbenchStore>(store, settings);
        m_page.setStore(m_workbench.get());
        return store;
    }

    // An unlocked keyring of this test's own on its private session bus, as the keyring tests
    // have, so that remembering the dsh connection never reaches the developer's keyring.
    static void startKeyring(const QString& directory)
    {
        QDir().mkpath(directory + u"/home"_s);
        QDir().mkpath(directory + u"/runtime"_s);
        QFile::setPermissions(directory + u"/runtime"_s,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess daemon;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"HOME"_s, directory + u"/home"_s);
        environment.insert(u"XDG_RUNTIME_DIR"_s, directory + u"/runtime"_s);
        daemon.setProcessEnvironment(environment);
        daemon.setStandardOutputFile(QProcess::nullDevice());
        daemon.setStandardErrorFile(QProcess::nullDevice());
        daemon.start(u"gnome-keyring-daemon"_s, {u"--unlock"_s, u"--components=secrets"_s, u"--daemonize"_s});
        ASSERT_TRUE(daemon.waitForStarted());
        daemon.write("pw");
        daemon.closeWriteChannel();
        ASSERT_TRUE(daemon.waitForFinished(60000));
        // The daemon returns before it owns the name; asking sooner would start a locked one.
        QProcess wait;
        wait.start(u"gdbus"_s,
                   {u"wait"_s, u"--session"_s, u"--timeout"_s, u"60"_s, u"org.freedesktop.secrets"_s});
        ASSERT_TRUE(wait.waitForFinished(70000));
        ASSERT_EQ(wait.exitCode(), 0);
    }

    static QList<AgentSession> sessionsOf(FerroluneStore& store, const AgentProvider& provider)
    {
        QList<AgentSession> result;
        for (const AgentSession& session : store.sessionSources()->sessions()) {
            if (session.provider == provider)
                result.append(session);
        }
        return result;
    }

    HomeOverride m_home;
    std::unique_ptr<FerroluneWorkbenchStore> m_workbench;
    ConnectionsPageModel m_page;
};

TEST_F(NewcomerServices, ConnectsOpenCodeByItsAddressAndShowsItsRunningSession)
{
    LoopbackHttpServer server;
    server.setHandler([](const LoopbackHttpServer::Request& request) {
        const QByteArray path = request.target.split('?').first();
        QByteArray body =
            R"({"data":[{"id":"ses_a","title":"Refactor the parser","time":{"updated":1700000000000}}]})";
        if (path == "/api/info")
            body = R"({"version":"2.0.27"})";
        else if (path == "/api/session/active")
            body = R"({"data":{"ses_a":{"type":"running"}}})";
        else if (path != "/api/session")
            return LoopbackHttpServer::response(404);
        return LoopbackHttpServer::response(200, {{"Content-Type", "application/json"}}, body);
    });
    FerroluneStore& store = launch();

    OpenCodeServerConnectionForm form;
    form.setStore(m_workbench.get());
    // The form starts on the current dialect; the newcomer types the address and a password.
    EXPECT_EQ(form.dialectIndex(), 1);
    form.setProperty("address", QString::fromLatin1(server.origin()));
    form.setProperty("password", u"secret"_s);
    ASSERT_TRUE(form.canConnect());
    ASSERT_TRUE(QMetaObject::invokeMethod(&form, "connectServer"));
    EXPECT_TRUE(form.password().isEmpty());

    const auto shown = [&] {
        const QList<AgentSession> rows = sessionsOf(store, AgentProvider::openCode);
        return rows.size() == 1 && rows.first().phase == SessionPhase::running;
    };
    ASSERT_TRUE(QTest::qWaitFor(shown, 15000)) << form.errorText().toStdString();
    EXPECT_EQ(sessionsOf(store, AgentProvider::openCode).first().title, u"Refactor the parser"_s);
    EXPECT_TRUE(form.connected());
    EXPECT_TRUE(form.errorText().isEmpty()) << form.errorText().toStdString();
    EXPECT_FALSE(form.versionLine().isEmpty());
    EXPECT_FALSE(store.sessionSources()->showingDemoData());
    // The password went with every read, as the server's basic authentication wants it.
    const QList<LoopbackHttpServer::Request> requests = server.requests();
    ASSERT_FALSE(requests.isEmpty());
    for (const LoopbackHttpServer::Request& request : requests)
        EXPECT_EQ(request.values("authorization"),
                  QList<QByteArray>{"Basic " + "opencode:secret"_ba.toBase64()})
            << request.target.toStdString();
}

TEST_F(NewcomerServices, ConnectsDshFromAPastedLaunchURLAndRestoresItNextStart)
{
    startKeyring(QString::fromStdString(temporary.file("keyring")));
    LoopbackHttpServer server;
    FakeDsh dsh{server};
    dsh.serve();
    FerroluneStore& store = launch();
    const QString dshProvider = u"deepseek-harness"_s;

    DeepSeekHarnessServiceControllerInterface* controller =
        store.services().deepSeekHarnessServiceController.get();
    DeepSeekHarnessConnectionForm form;
    form.setStore(m_workbench.get());
    // As the connection card does: the form switches the agent's directory on through the page.
    QObject::connect(&form, &DeepSeekHarnessConnectionForm::enableDirectoryRequested, &m_page,
                     [&] { m_page.setAgentEnabled(dshProvider, true); });
    form.reset();
    EXPECT_TRUE(form.showsAddressEntry());
    form.setLaunchURL(launchURL(server.port()));
    ASSERT_TRUE(form.canConnect());
    ASSERT_TRUE(QMetaObject::invokeMethod(&form, "submit"));

    ASSERT_TRUE(
        QTest::qWaitFor([&] { return controller->connected() && controller->credentialSaved(); }, 15000))
        << form.service().errorText.toStdString() << " / "
        << form.service().credentialErrorText.toStdString();
    EXPECT_TRUE(form.launchURL().isEmpty());
    EXPECT_FALSE(form.statusWarns()) << form.statusText().toStdString();
    // The list's running session is the live evidence the store reads, under its directory id.
    const auto evidence = store.services().deepSeekHarnessServiceController->activityEvidence();
    ASSERT_TRUE(evidence.has_value());
    EXPECT_EQ(evidence->runningIDs.values(), QList<QString>{u"local-directory:deepseek-harness:session-0"_s});
    // The details sheet the form sits in shows the agent's directory switched on.
    m_page.showDetails(dshProvider);
    const auto enabled = [&] { return m_page.card().enabled; };
    EXPECT_TRUE(QTest::qWaitFor(enabled, 5000));

    // The balance button of the form.
    ASSERT_TRUE(QMetaObject::invokeMethod(&form, "readBalance"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.service().balanceText.isEmpty(); }, 15000))
        << form.service().balanceErrorText.toStdString();
    QCoro::waitFor(controller->finishCredentialChanges(5));

    // The next start restores the remembered connection without the form.
    m_page.setStore(nullptr);
    m_workbench.reset();
    delegate.reset();
    FerroluneStore& restarted = launch();
    const auto* restored = restarted.services().deepSeekHarnessServiceController.get();
    EXPECT_TRUE(QTest::qWaitFor([&] { return restored->connected(); }, 15000))
        << restored->error().value_or(QString()).toStdString();
}

} // namespace
} // namespace ferrolune::test::newcomerServicesTest
