/*
 * Exercises the global shortcut against a mock desktop portal, so that binding, relabelling,
 * refusal and fallback travel as real D-Bus messages. The fixture starts a private dbus-daemon,
 * connects to it and lets python3-dbusmock play the portal, with Python method bodies installed at
 * run time. A request goes from registerKey or the recorder to BindShortcuts; the response returns
 * as a signal and shows up in the settings, which the tests poll while the event loop runs. The
 * mock records what it was asked, so tests can query it. Two plain tests at the end cover trigger
 * strings and Wayland detection.
 */
#include "OffscreenApplication.h"
#include "app/design/LuneAppSettings.h"
#include "app/shell/LuneGlobalShortcut.h"
#include "app/shell/LuneShortcutRecorder.h"
#include "core/localization/LuneL.h"
#include "platform/GlobalShortcutsPortal.h"
#include "testsupport/RequiredComponent.h"
#include "testsupport/TemporaryDirectory.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace ferrolune::globalShortcutPortalTest {
namespace {

using namespace Qt::StringLiterals;

const QString python = u"/usr/bin/python3"_s;
const QString portalService = u"org.freedesktop.portal.Desktop"_s;
const QString portalPath = u"/org/freedesktop/portal/desktop"_s;
const QString shortcutsInterface = u"org.freedesktop.portal.GlobalShortcuts"_s;
// The default combination of these tests: the trigger test at the end maps key 49 to "space".
constexpr std::uint32_t space = 49;
constexpr std::uint32_t controlOption = LuneGlobalShortcut::controlKey | LuneGlobalShortcut::optionKey;

// The portal's methods for dbusmock. SENDER is the client's bus name as the portal spells it in
// object paths; ANSWER is the Python expression of BindShortcuts' response: (code, trigger).
const char* const createSession = R"(
handle = '/org/freedesktop/portal/desktop/request/SENDER/' + args[0]['handle_token']
self.session = '/org/freedesktop/portal/desktop/session/SENDER/' + args[0]['session_handle_token']
self.AddObject(self.session, 'org.freedesktop.portal.Session', {}, [('Close', '', '', 'self.closed = True')])
self.AddObject(handle, 'org.freedesktop.portal.Request', {}, [])
objects[handle].EmitSignal('org.freedesktop.portal.Request', 'Response', 'ua{sv}',
    [dbus.UInt32(0), dbus.Dictionary({'session_handle': dbus.String(self.session)}, signature='sv')])
ret = dbus.ObjectPath(handle)
)";
// Counts a bind even when it is refused, but moves self.bound to the calling session only for code
// 0. After (1, '') the earlier session therefore stays the one that the hooks below activate and
// inspect.
const char* const bindShortcuts = R"(
handle = '/org/freedesktop/portal/desktop/request/SENDER/' + args[3]['handle_token']
self.preferred = str(args[1][0][1].get('preferred_trigger', ''))
self.binds = getattr(self, 'binds', 0) + 1
code, trigger = ANSWER
if code == 0:
    self.bound = args[0]
shortcuts = dbus.Array([dbus.Struct((args[1][0][0], dbus.Dictionary(
    {'description': args[1][0][1]['description'], 'trigger_description': dbus.String(trigger)},
    signature='sv')))], signature='(sa{sv})')
results = dbus.Dictionary({'shortcuts': shortcuts} if code == 0 else {}, signature='sv')
self.AddObject(handle, 'org.freedesktop.portal.Request', {}, [])
objects[handle].EmitSignal('org.freedesktop.portal.Request', 'Response', 'ua{sv}', [dbus.UInt32(code), results])
ret = dbus.ObjectPath(handle)
)";
// Test hooks: what the portal was asked for, the user pressing the key, the user changing it.
const char* const preferred = "ret = self.preferred";
const char* const binds = "ret = dbus.UInt32(getattr(self, 'binds', 0))";
// The Close body from CreateSession runs on the session object, so the flag is read from there and
// is False until Close has been called. The lookup goes through self.bound, so one bind must have
// succeeded first.
const char* const sessionClosed = "ret = getattr(objects[self.bound], 'closed', False)";
// Takes the shortcut id as its argument and involves no key at all, so a test can also send an id
// that is not the panel's.
const char* const activate = R"(
self.EmitSignal('org.freedesktop.portal.GlobalShortcuts', 'Activated', 'osta{sv}',
    [self.bound, args[0], dbus.UInt64(0), dbus.Dictionary({}, signature='sv')]))";
const char* const changeTrigger = R"(
self.EmitSignal('org.freedesktop.portal.GlobalShortcuts', 'ShortcutsChanged', 'oa(sa{sv})',
    [self.bound, dbus.Array([dbus.Struct(('toggle-top-panel',
        dbus.Dictionary({'trigger_description': args[0]}, signature='sv')))], signature='(sa{sv})')]))";

// A private session bus with a mock desktop portal on it.
class GlobalShortcutPortal : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::ensureOffscreenApplication(); }

    void SetUp() override
    {
        // The import is tried only if the interpreter exists; exit code 0 means that the module
        // can be loaded.
        FERROLUNE_REQUIRE_COMPONENT(QFile::exists(python) &&
                                        QProcess::execute(python, {u"-c"_s, u"import dbusmock"_s}) == 0,
                                    "python3-dbusmock is not installed (scripts/setup installs it)");
        // --nofork keeps the daemon a direct child, so that TearDown can kill it, and
        // --print-address=1 writes its address to standard output, where the next lines read it.
        bus.start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s});
        ASSERT_TRUE(bus.waitForReadyRead(10000));
        address = QString::fromUtf8(bus.readLine()).trimmed();
        // A named connection of its own keeps the test off the user's session bus. TearDown has to
        // release the name, because the next test uses it again for a different daemon.
        connection = QDBusConnection::connectToBus(address, u"portal-test"_s);
        ASSERT_TRUE(connection.isConnected());
        // Gives these settings a place to store values. ReadOnlySettingsKeepTheBoundShortcut
        // leaves this call out for its own settings object.
        settings.configure(QString::fromStdString(temporary.file("data")));
    }

    void TearDown() override
    {
        // The shortcut owns the portal client, which was built on this connection, so it goes
        // first, while the bus and the mock can still take its last messages.
        shortcut.reset();
        QDBusConnection::disconnectFromBus(u"portal-test"_s);
        // The mock is stopped before the bus it is connected to. Either process may never have
        // been started, for instance after a skipped SetUp; both calls then do nothing.
        for (QProcess* process : {&portal, &bus}) {
            process->kill();
            process->waitForFinished();
        }
    }

    // The portal object, offering the interface; its methods come from addMethod.
    void startPortal()
    {
        // The mock finds its session bus through this variable; without the override it would
        // register on the desktop's real bus.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, address);
        portal.setProcessEnvironment(environment);
        portal.start(python, {u"-m"_s, u"dbusmock"_s, portalService, portalPath, shortcutsInterface});
        // Starting the process is not enough: AddMethod calls can only be delivered once the mock
        // owns the service name.
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return connection.interface()->isServiceRegistered(portalService).value(); }, 10000));
    }

    // The shortcuts portal with every method, answering BindShortcuts by `answer`.
    void startShortcutsPortal(const QString& answer = u"(0, 'Ctrl+Alt+Space')"_s)
    {
        startPortal();
        answerBind(answer);
        addMethod(u"CreateSession"_s, u"a{sv}"_s, u"o"_s, QString::fromUtf8(createSession));
        addMethod(u"Preferred"_s, {}, u"s"_s, QString::fromUtf8(preferred));
        addMethod(u"Binds"_s, {}, u"u"_s, QString::fromUtf8(binds));
        addMethod(u"SessionClosed"_s, {}, u"b"_s, QString::fromUtf8(sessionClosed));
        addMethod(u"Activate"_s, u"s"_s, {}, QString::fromUtf8(activate));
        addMethod(u"ChangeTrigger"_s, u"s"_s, {}, QString::fromUtf8(changeTrigger));
    }

    // The answer is pasted into the script as Python source, so it must be a tuple expression such
    // as (0, 'Super+P'). Calling this again during a test changes the response to later binds,
    // while the mock keeps its session and its counters.
    void answerBind(const QString& answer)
    {
        addMethod(u"BindShortcuts"_s, u"oa(sa{sv})sa{sv}"_s, u"o"_s,
                  QString::fromUtf8(bindShortcuts).replace(u"ANSWER"_s, answer));
    }

    void addMethod(const QString& name, const QString& in, const QString& out, QString code)
    {
        // Request and session paths contain the client's unique name without the colon and with
        // underscores for dots: ":1.5" becomes "1_5". It must come from the connection that the
        // shortcut uses, or the response would be sent from a path the client does not expect.
        QString sender = connection.baseService().mid(1);
        sender.replace(u'.', u'_');
        QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath,
                                                           u"org.freedesktop.DBus.Mock"_s, u"AddMethod"_s);
        call.setArguments({QString(), name, in, out, code.replace(u"SENDER"_s, sender)});
        const QDBusMessage reply = connection.call(call);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    // Blocks for the reply without running the event loop. The effects of a signal that the mock
    // emits during the call are therefore awaited separately with qWaitFor. Hooks that return
    // nothing, such as Activate, give an invalid QVariant.
    QVariant callPortal(const QString& method, const QVariantList& arguments = {})
    {
        QDBusMessage call =
            QDBusMessage::createMethodCall(portalService, portalPath, shortcutsInterface, method);
        call.setArguments(arguments);
        return connection.call(call).arguments().value(0);
    }

    void createShortcut() { createShortcut(settings); }
    void createShortcut(LuneAppSettings& over)
    {
        // On a second call within one test, the new shortcut is built before the assignment
        // destroys the previous one.
        shortcut =
            std::make_unique<LuneGlobalShortcut>(over, std::make_unique<GlobalShortcutsPortal>(connection));
        shortcut->setAction([this] { ++toggles; });
    }

    // Registers the default combination and waits for the portal's answer.
    bool bindDefault()
    {
        // The error is set to a dummy text so that its clearing can be seen. If it were already
        // empty, the wait below would succeed before the portal had answered.
        settings.setShortcutError(u"stale"_s);
        return shortcut->registerKey(space, controlOption) &&
               QTest::qWaitFor([this] { return settings.shortcutError().isEmpty(); }, 10000);
    }

    test::TemporaryDirectory temporary;
    QProcess bus;
    QProcess portal;
    QString address;
    // QDBusConnection has no default constructor; this name refers to no open connection, and
    // SetUp replaces the object.
    QDBusConnection connection{u"unset"_s};
    LuneAppSettings settings{nullptr};
    std::unique_ptr<LuneGlobalShortcut> shortcut;
    // Counts runs of the shortcut's action, which stands for toggling the panel.
    int toggles = 0;
};

TEST_F(GlobalShortcutPortal, BindsThePreferredTriggerAndTogglesOnActivation)
{
    startShortcutsPortal();
    createShortcut();
    ASSERT_TRUE(bindDefault());
    // The two spellings tell the directions apart: "CTRL+ALT+space" is what the client asked for,
    // "Ctrl+Alt+Space" is the description in the mock's response.
    EXPECT_EQ(callPortal(u"Preferred"_s).toString(), u"CTRL+ALT+space"_s);
    EXPECT_EQ(settings.value().shortcutLabel, u"Ctrl+Alt+Space"_s);

    callPortal(u"Activate"_s, {u"toggle-top-panel"_s});
    ASSERT_TRUE(QTest::qWaitFor([this] { return toggles == 1; }, 5000));
    // Another shortcut of the session is not ours.
    callPortal(u"Activate"_s, {u"something-else"_s});
    // Sent after the foreign id, so the count of 2 checked at the end also shows that the foreign
    // activation was not counted.
    callPortal(u"Activate"_s, {u"toggle-top-panel"_s});
    ASSERT_TRUE(QTest::qWaitFor([this] { return toggles == 2; }, 5000));

    // Released, the session is closed and activations no longer reach the panel.
    shortcut->release();
    // Polled, so that the test does not depend on release() waiting for the session to close.
    EXPECT_TRUE(QTest::qWaitFor([this] { return callPortal(u"SessionClosed"_s).toBool(); }, 5000));
    callPortal(u"Activate"_s, {u"toggle-top-panel"_s});
    // A missing activation cannot be waited for, so this leaves a fixed time in which a stray one
    // could still arrive.
    QTest::qWait(200);
    EXPECT_EQ(toggles, 2);
}

TEST_F(GlobalShortcutPortal, TheLabelShowsTheTriggerThePortalBound)
{
    // The user picks another key in the desktop's dialog than the one recorded.
    startShortcutsPortal(u"(0, 'Super+P')"_s);
    createShortcut();
    LuneShortcutRecorder recorder(settings, *shortcut);
    recorder.press();
    recorder.keyPressed(Qt::Key_K, (Qt::ControlModifier | Qt::AltModifier).toInt());
    EXPECT_FALSE(recorder.recording());
    // The recorded key is in the settings as soon as keyPressed returns; the label follows only
    // with the portal's response, hence the wait below.
    EXPECT_EQ(settings.value().shortcutKey, 40u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.text() == u"Super+P"_s; }, 10000));
    EXPECT_EQ(callPortal(u"Preferred"_s).toString(), u"CTRL+ALT+k"_s);
    EXPECT_EQ(settings.value().shortcutLabel, u"Super+P"_s);

    // The trigger it bound is the one in use.
    callPortal(u"Activate"_s, {u"toggle-top-panel"_s});
    ASSERT_TRUE(QTest::qWaitFor([this] { return toggles == 1; }, 5000));

    // Later, in the desktop's own settings.
    callPortal(u"ChangeTrigger"_s, {u"Super+O"_s});
    EXPECT_TRUE(QTest::qWaitFor([&] { return settings.value().shortcutLabel == u"Super+O"_s; }, 10000));
}

// While recording, the bound shortcut reaches the recorder instead of the panel, and the session
// stays open: closing it would lose what the desktop bound.
TEST_F(GlobalShortcutPortal, WhileRecordingTheBoundShortcutReachesTheRecorder)
{
    startShortcutsPortal();
    createShortcut();
    ASSERT_TRUE(bindDefault());
    LuneShortcutRecorder recorder(settings, *shortcut);
    recorder.press();
    callPortal(u"Activate"_s, {u"toggle-top-panel"_s});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.recording(); }, 5000));
    EXPECT_EQ(toggles, 0);
    EXPECT_FALSE(callPortal(u"SessionClosed"_s).toBool());
    // A count of 1 means that neither starting nor ending the recording bound the shortcut anew.
    EXPECT_EQ(callPortal(u"Binds"_s).toUInt(), 1u);
    EXPECT_EQ(settings.value().shortcutLabel, u"Ctrl+Alt+Space"_s);

    callPortal(u"Activate"_s, {u"toggle-top-panel"_s});
    EXPECT_TRUE(QTest::qWaitFor([this] { return toggles == 1; }, 5000));
}

TEST_F(GlobalShortcutPortal, ARefusedCombinationLeavesTheBoundOneInPlace)
{
    startShortcutsPortal();
    createShortcut();
    ASSERT_TRUE(bindDefault());

    // The user cancels the portal's dialog for the new combination.
    answerBind(u"(1, '')"_s);
    LuneShortcutRecorder recorder(settings, *shortcut);
    recorder.press();
    recorder.keyPressed(Qt::Key_K, (Qt::ControlModifier | Qt::AltModifier).toInt());
    // bindDefault returned with an empty error, so a text here can only come from the refused
    // bind.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !settings.shortcutError().isEmpty(); }, 10000));
    EXPECT_EQ(settings.shortcutError(), LuneL(u"该快捷键不可用或已被占用，请换一个组合。"_s));
    EXPECT_EQ(settings.value().shortcutKey, space);
    EXPECT_EQ(settings.value().shortcutModifiers, controlOption);
    EXPECT_EQ(recorder.text(), u"Ctrl+Alt+Space"_s);

    // The refusal left self.bound alone, so this signal names the first session and shows that the
    // client still listens to it.
    callPortal(u"Activate"_s, {u"toggle-top-panel"_s});
    EXPECT_TRUE(QTest::qWaitFor([this] { return toggles == 1; }, 5000));
}

// Settings that cannot store the new combination get the bound one back, without asking again.
TEST_F(GlobalShortcutPortal, ReadOnlySettingsKeepTheBoundShortcut)
{
    startShortcutsPortal();
    LuneAppSettings readOnly(nullptr);
    createShortcut(readOnly);
    // Same dummy error as in bindDefault, which cannot be used here because it watches the
    // fixture's own settings.
    readOnly.setShortcutError(u"stale"_s);
    ASSERT_TRUE(shortcut->registerKey(space, controlOption));
    ASSERT_TRUE(QTest::qWaitFor([&] { return readOnly.shortcutError().isEmpty(); }, 10000));

    LuneShortcutRecorder recorder(readOnly, *shortcut);
    recorder.press();
    recorder.keyPressed(Qt::Key_K, (Qt::ControlModifier | Qt::AltModifier).toInt());
    // Checked without waiting: the old label has to be back by the time keyPressed returns.
    EXPECT_EQ(recorder.text(), u"Ctrl+Alt+Space"_s);
    callPortal(u"Activate"_s, {u"toggle-top-panel"_s});
    ASSERT_TRUE(QTest::qWaitFor([this] { return toggles == 1; }, 5000));
    EXPECT_EQ(callPortal(u"Binds"_s).toUInt(), 1u);
    EXPECT_TRUE(readOnly.shortcutError().isEmpty());
}

TEST_F(GlobalShortcutPortal, WithoutAPortalTheKeyGrabTakesOver)
{
    // Offscreen there is no X11 either, so the key grab's notice is what the user sees.
    const QString notice = LuneL(u"未检测到 X11，顶部面板和全局快捷键不可用。"_s);
    // The first pass has no owner for the service name. In the second the mock owns it but has no
    // shortcut methods, because addMethod is never called.
    for (const bool portalRuns : {false, true}) {
        SCOPED_TRACE(portalRuns ? "a portal without global shortcuts" : "no portal at all");
        if (portalRuns)
            startPortal();
        // Removes the notice of the first pass, which would otherwise satisfy the second one at
        // once.
        settings.setShortcutError({});
        createShortcut();
        shortcut->registerKey(space, controlOption);
        EXPECT_TRUE(QTest::qWaitFor([&] { return settings.shortcutError() == notice; }, 10000));
    }
}

TEST(GlobalShortcutPortalTrigger, SavedCombinationsBecomePortalTriggers)
{
    struct Case
    {
        std::uint32_t key;
        std::uint32_t modifiers;
        QString trigger;
    };
    // Modifiers are bit sums: 0x1800 is 0x1000 (CTRL) plus 0x800 (ALT), and 0x300 is 0x200 (SHIFT)
    // plus 0x100 (LOGO). The modifiers come first in the trigger, the key name last.
    const Case cases[] = {
        {49, 0x1800, u"CTRL+ALT+space"_s},
        {40, 0x300, u"SHIFT+LOGO+k"_s},
        {122, 0x1000, u"CTRL+F1"_s},
        {126, 0x800, u"ALT+Up"_s},
        {24, 0x1000, u"CTRL+equal"_s},
        {36, 0x100, u"LOGO+Return"_s},
        // Outside the table: nothing to ask for.
        {52, 0x1000, QString()},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.key);
        EXPECT_EQ(LuneGlobalShortcut::portalTrigger(testCase.key, testCase.modifiers), testCase.trigger);
    }
}

TEST(GlobalShortcutPortalTrigger, OnlyWaylandSessionsAskThePortal)
{
    // Builds the environment from the listed pairs alone, so the result does not depend on the
    // session the tests run in.
    const auto environment = [](std::initializer_list<std::pair<QString, QString>> values) {
        QProcessEnvironment result;
        for (const auto& [name, value] : values)
            result.insert(name, value);
        return result;
    };
    EXPECT_TRUE(GlobalShortcutsPortal::waylandSession(environment({{u"WAYLAND_DISPLAY"_s, u"wayland-0"_s}})));
    EXPECT_TRUE(GlobalShortcutsPortal::waylandSession(environment({{u"XDG_SESSION_TYPE"_s, u"wayland"_s}})));
    // A WAYLAND_DISPLAY that is present but empty counts as unset; with a value, that variable
    // alone is enough, as the first check shows.
    EXPECT_FALSE(GlobalShortcutsPortal::waylandSession(
        environment({{u"XDG_SESSION_TYPE"_s, u"x11"_s}, {u"WAYLAND_DISPLAY"_s, QString()}})));
    EXPECT_FALSE(GlobalShortcutsPortal::waylandSession(environment({})));
}

} // namespace
} // namespace ferrolune::globalShortcutPortalTest
