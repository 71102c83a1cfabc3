// The local services page and the OpenCode form under Qt Quick Test, with screenshots.
#include "app/design/LuneAppearanceStore.h"
#include "app/servers/LocalServersPage.h"
#include "app/servers/OpenCodeServerController.h"
#include "core/localization/LuneLocalization.h"
#include "core/servers/OpenCodeServerError.h"
#include "testsupport/BuildPaths.h"
#include "testsupport/store/FakeStoreClock.h"
#include "testsupport/workbench/FakeWorkbenchStore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QTemporaryDir>
#include <QTest>
#include <QtQuickTest>
#include <csignal>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(Ferrolune_ServersPlugin)
Q_IMPORT_QML_PLUGIN(Ferrolune_WorkbenchPlugin)
Q_IMPORT_QML_PLUGIN(Ferrolune_DesignPlugin)

namespace ferrolune {
namespace {

using namespace Qt::StringLiterals;

class NullClipboard final : public ClipboardInterface
{
public:
    void setText(const QString&) override {}
};

class NullOpener final : public UrlOpenerInterface
{
public:
    QCoro::Task<std::optional<QString>> open(QUrl) override { return answered(std::nullopt); }
};

// Answers as a second-dialect server with one running session, or refuses the password.
class DemoTransport final : public OpenCodeServerTransport
{
public:
    bool refuse = false;
    QString version = u"2.1.0"_s;

    QCoro::Task<QByteArray> read(QNetworkRequest request, QPointer<TaskCancellation>) override
    {
        if (refuse)
            throw OpenCodeServerError(OpenCodeServerError::Case::authentication);
        const QString path = request.url().path();
        if (path == u"/api/info")
            co_return u"{\"version\":\"%1\"}"_s.arg(version).toUtf8();
        if (path == u"/api/session/active")
            co_return QByteArray(R"({"data":{"ses_a":{"type":"running"}}})");
        co_return QByteArray(R"({"data":[{"id":"ses_a","title":"Refactor","time":{"updated":1}}]})");
    }
};

// What the QML tests ask of C++: pages and controllers to show, the language, where PNGs go.
class ServersTestObjects final : public QObject
{
    Q_OBJECT

public:
    // A page whose scans find this process on a few local ports.
    Q_INVOKABLE ferrolune::LocalServersPage* page(bool empty)
    {
        const QString lsof = m_directory.filePath(empty ? u"empty"_s : u"lsof"_s);
        QFile file(lsof);
        file.open(QIODevice::WriteOnly);
        const QString pid = QString::number(::getpid());
        file.write(
            empty
                ? "#!/bin/sh\n"
                : u"#!/bin/sh\nprintf 'p%1\\ntIPv4\\nn127.0.0.1:3000\\nn*:5173\\ntIPv6\\nn[::1]:8080\\n'\n"_s
                      .arg(pid)
                      .toUtf8());
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        return new LocalServersPage(m_clipboard, m_opener, lsof, this);
    }

    // A page whose one listener is a real runtime started from a shell, so it may be stopped.
    Q_INVOKABLE ferrolune::LocalServersPage* stoppablePage()
    {
        if (m_runtime.state() == QProcess::NotRunning) {
            // Not the shell's last command, so the shell stays its parent.
            m_runtime.start(u"/bin/sh"_s,
                            {u"-c"_s, u"/usr/bin/python3 -c 'import time; time.sleep(600)'; true"_s});
            m_runtime.waitForStarted();
            const QString children = u"/proc/%1/task/%1/children"_s.arg(m_runtime.processId());
            // Without its child the page lists nothing and the test says so.
            const bool started = QTest::qWaitFor([&] {
                QFile file(children);
                m_runtimeID = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : 0;
                return m_runtimeID > 0;
            });
            Q_UNUSED(started)
        }
        const QString lsof = m_directory.filePath(u"runtime"_s);
        QFile file(lsof);
        file.open(QIODevice::WriteOnly);
        file.write(u"#!/bin/sh\nprintf 'p%1\\ntIPv4\\nn127.0.0.1:3000\\n'\n"_s.arg(m_runtimeID).toUtf8());
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        return new LocalServersPage(m_clipboard, m_opener, lsof, this);
    }

    ~ServersTestObjects() override
    {
        if (m_runtimeID > 0)
            ::kill(m_runtimeID, SIGKILL);
        m_runtime.kill();
        m_runtime.waitForFinished();
    }

    // A store whose OpenCode connection is off, or holds what a real controller published after
    // one accepted read, or after a failure.
    Q_INVOKABLE ferrolune::WorkbenchStore* store(const QString& state)
    {
        auto transport = std::make_shared<DemoTransport>();
        OpenCodeServerController controller(transport, m_clock);
        if (state != u"idle") {
            controller.connectTo(u"http://127.0.0.1:4096"_s, OpenCodeServerProtocol::v2, {});
            transport->refuse = state == u"failing";
            controller.configure(true);
        }
        auto* store = new FakeWorkbenchStore(this);
        store->next.page<OpenCodeIntents>() = {.enabled = controller.enabled(),
                                               .version = controller.version(),
                                               .versionVerified = controller.versionVerified(),
                                               .error = controller.error()};
        store->publish();
        return store;
    }

    Q_INVOKABLE void setEnglish(bool english)
    {
        LuneLocalization::shared().setSelection(english ? LuneLanguage::english
                                                        : LuneLanguage::simplifiedChinese);
    }

    Q_INVOKABLE void setDark(bool dark)
    {
        LuneAppearanceStore::shared().select(dark ? u"black"_s : u"codex"_s);
    }

    Q_INVOKABLE QString screenshotPath(const QString& name) const
    {
        return QString::fromStdString(test::screenshotDirectory()) + u'/' + name + u".png"_s;
    }

private:
    QTemporaryDir m_directory;
    QProcess m_runtime;
    pid_t m_runtimeID = 0;
    NullClipboard m_clipboard;
    NullOpener m_opener;
    FakeStoreClock m_clock;
};

class Setup final : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->addImportPath(u"qrc:/qt/qml"_s);
        // Only the tests hand QML objects this way; the application passes its own in.
        qmlRegisterSingletonInstance("Ferrolune.ServersTests", 1, 0, "TestObjects", &m_objects);
    }

private:
    ServersTestObjects m_objects;
};

} // namespace
} // namespace ferrolune

QUICK_TEST_MAIN_WITH_SETUP(servers_quick, ferrolune::Setup)

#include "ServersQuickTest.moc"
