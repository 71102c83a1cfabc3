/*
 * Runs a fake settings portal on a private D-Bus daemon and checks that the desktop's colour
 * scheme, animations and contrast reach SystemAppearance, and through it AppearanceRoot. The
 * portal is published before the client is built, so the first values come from Read and later
 * ones from broadcast signals. Both arrive through the event loop, so the tests wait on signal
 * spies before they check any state.
 */
#include "platform/SystemAppearance.h"

#include "app/design/AppearanceRoot.h"
#include "app/design/LuneAppearanceStore.h"
#include "core/localization/LuneLocalization.h"
#include "testsupport/TemporaryDirectory.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

// The settings portal as a desktop publishes it: Read answers a variant in a variant.
class FakePortal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // Keyed by group and key joined with a slash, as Read looks them up.
    QHash<QString, QVariant> values;

public Q_SLOTS:
    QDBusVariant Read(const QString& group, const QString& key)
    {
        const auto found = values.constFind(group + u'/' + key);
        if (found == values.constEnd()) {
            // The error reply answers the call, so the empty value returned next is ignored.
            sendErrorReply(u"org.freedesktop.portal.Error.NotFound"_s, u"no such setting"_s);
            return {};
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(*found)));
    }
};

// A private session bus for the test, so no desktop's portal answers.
class PrivateBus : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "design_tests";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
    }

    void SetUp() override
    {
        // Without forking, the daemon stays a child that TearDown can kill. It prints its address
        // to standard output, where QProcess can read it.
        m_daemon.start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s});
        ASSERT_TRUE(m_daemon.waitForStarted());
        ASSERT_TRUE(m_daemon.waitForReadyRead(10000));
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    }

    void TearDown() override
    {
        // Connections are kept by name for the whole process. Left open, they would be handed to
        // the next test by connectToBus, still tied to the dead daemon.
        QDBusConnection::disconnectFromBus(u"portal"_s);
        QDBusConnection::disconnectFromBus(u"client"_s);
        m_daemon.kill();
        m_daemon.waitForFinished();
    }

    QDBusConnection connect(const QString& name) { return QDBusConnection::connectToBus(m_address, name); }

    void publish(FakePortal& portal)
    {
        auto bus = connect(u"portal"_s);
        // The object is registered before the service name, so a client that sees the name also
        // finds the object. Exporting the slots is what makes Read callable over the bus.
        ASSERT_TRUE(bus.registerObject(u"/org/freedesktop/portal/desktop"_s, &portal,
                                       QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        ASSERT_TRUE(bus.registerService(u"org.freedesktop.portal.Desktop"_s));
    }

    // What the portal broadcasts when a setting changes.
    void announce(const QString& group, const QString& key, const QVariant& value)
    {
        auto signal = QDBusMessage::createSignal(u"/org/freedesktop/portal/desktop"_s,
                                                 u"org.freedesktop.portal.Settings"_s, u"SettingChanged"_s);
        // A broadcast value is wrapped in one variant, where a Read reply has two.
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        // Looks up the open connection by its name, so publish() must have run first.
        ASSERT_TRUE(QDBusConnection(u"portal"_s).send(signal));
    }

    QProcess m_daemon;
    QString m_address;
};

// One wait may end after a single signal, so it loops until the count is reached. Signals already
// recorded count as well, and the time limit applies to each wait, not to the total.
bool waitFor(QSignalSpy& spy, int count)
{
    while (spy.count() < count) {
        if (!spy.wait(5000))
            return false;
    }
    return true;
}

TEST_F(PrivateBus, FollowsThePortalsSettingsAndTheirChanges)
{
    FakePortal portal;
    portal.values.insert(u"org.freedesktop.appearance/color-scheme"_s, QVariant::fromValue(1u));
    portal.values.insert(u"org.gnome.desktop.interface/enable-animations"_s, false);
    portal.values.insert(u"org.gnome.desktop.a11y.interface/high-contrast"_s, true);
    publish(portal);

    SystemAppearance appearance(connect(u"client"_s));
    QSignalSpy changes(&appearance, &SystemAppearance::changed);
    // The three published values all differ from the defaults, so each one makes a change.
    ASSERT_TRUE(waitFor(changes, 3));
    EXPECT_TRUE(appearance.prefersDark());
    EXPECT_FALSE(appearance.animationsEnabled());
    EXPECT_TRUE(appearance.highContrast());

    // Scheme 1 asked for dark above; 2 asks for light.
    announce(u"org.freedesktop.appearance"_s, u"color-scheme"_s, QVariant::fromValue(2u));
    ASSERT_TRUE(waitFor(changes, 4));
    EXPECT_FALSE(appearance.prefersDark());

    // Settings of other groups change nothing.
    announce(u"org.gnome.desktop.interface"_s, u"font-name"_s, u"Sans 11"_s);
    // Sent after the font on the same connection, so it arrives second. Once its effect is seen
    // the font has been handled too, and a count of 5 shows that the font made no change.
    announce(u"org.gnome.desktop.interface"_s, u"enable-animations"_s, true);
    ASSERT_TRUE(waitFor(changes, 5));
    EXPECT_TRUE(appearance.animationsEnabled());
    EXPECT_EQ(changes.count(), 5);
}

// What the views draw under follows the desktop's high contrast and animations as they change.
TEST_F(PrivateBus, TheAppearanceFollowsContrastAndMotion)
{
    FakePortal portal;
    portal.values.insert(u"org.gnome.desktop.a11y.interface/high-contrast"_s, true);
    publish(portal);
    test::TemporaryDirectory directory;
    // An ini file in the temporary directory keeps the store away from the user's own settings.
    LuneAppearanceStore store(std::make_unique<QSettings>(
        QString::fromStdString(directory.file("appearance.ini")), QSettings::IniFormat));
    AppearanceRoot root(store, LuneLocalization::shared());

    SystemAppearance appearance(connect(u"client"_s));
    root.follow(appearance);
    // No events have run since the client was built, so the portal's answer is not in yet and the
    // default still holds.
    EXPECT_FALSE(root.paletteContext().accessibility);
    QSignalSpy drawing(&root, &AppearanceRoot::appearanceChanged);
    ASSERT_TRUE(drawing.wait(5000));
    EXPECT_TRUE(root.paletteContext().accessibility);
    EXPECT_TRUE(root.opaque());
    EXPECT_FALSE(root.reduceMotion());

    QSignalSpy motion(&root, &AppearanceRoot::reduceMotionChanged);
    announce(u"org.gnome.desktop.interface"_s, u"enable-animations"_s, false);
    ASSERT_TRUE(motion.wait(5000));
    EXPECT_TRUE(root.reduceMotion());

    announce(u"org.gnome.desktop.a11y.interface"_s, u"high-contrast"_s, false);
    // The contrast change must be the second drawing signal. If the motion change had sent one as
    // well, the count would already be 2 and the check below would run too early.
    ASSERT_TRUE(waitFor(drawing, 2));
    EXPECT_FALSE(root.paletteContext().accessibility);
    EXPECT_TRUE(root.reduceMotion());
}

TEST_F(PrivateBus, WithoutAPortalKeepsTheDefaults)
{
    SystemAppearance appearance(connect(u"client"_s));
    QSignalSpy changes(&appearance, &SystemAppearance::changed);
    // Nothing answers on this bus, so the wait is expected to run out.
    EXPECT_FALSE(changes.wait(300));
    EXPECT_FALSE(appearance.prefersDark());
    EXPECT_TRUE(appearance.animationsEnabled());
    EXPECT_FALSE(appearance.highContrast());

    appearance.setReduceTransparency(true);
    EXPECT_TRUE(appearance.reduceTransparency());
    // Counted without waiting, so the setter has to signal before it returns.
    EXPECT_EQ(changes.count(), 1);
}

} // namespace

#include "SystemAppearanceTest.moc"
