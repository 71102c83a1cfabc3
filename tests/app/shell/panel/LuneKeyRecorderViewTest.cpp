/*
 * Drives the recorder's QML control with simulated key presses in an offscreen window. SetUp wraps
 * the control in a FocusScope, and an Escape the control does not accept goes on to that scope,
 * which counts it. The other end is a LuneShortcutRecorder that writes to settings kept in a
 * temporary directory; the tests read the result from the recorder and the settings.
 */
#include "OffscreenApplication.h"
#include "app/design/LuneAppSettings.h"
#include "app/shell/GlobalShortcutInterface.h"
#include "app/shell/LuneShortcutRecorder.h"
#include "core/localization/LuneL.h"
#include "testsupport/TemporaryDirectory.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// A statically linked QML plugin has to be imported by name, or import Ferrolune.Shell finds no
// module.
Q_IMPORT_QML_PLUGIN(Ferrolune_ShellPlugin)

namespace ferrolune::luneKeyRecorderViewTest {
namespace {

using namespace Qt::StringLiterals;

// Takes any combination, so a registration never fails here and recording depends on the key and
// the settings alone.
class AcceptingShortcut final : public GlobalShortcutInterface
{
public:
    void setAction(std::function<void()>) override {}
    bool registerKey(std::uint32_t, std::uint32_t) override { return true; }
    void suspend(std::function<void()>) override {}
    void resume() override {}
    void release() override {}
};

// The recorder's control inside a scope that counts the Escape presses it is left.
class KeyRecorderViewTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::ensureOffscreenApplication(); }

    void SetUp() override
    {
        settings.configure(QString::fromStdString(directory.file("data")));
        engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import Ferrolune.Shell
            FocusScope {
                property int escapes: 0
                required property LuneShortcutRecorder recorder
                width: 300; height: 100
                Keys.onEscapePressed: escapes += 1
                LuneKeyRecorderView { objectName: "control"; recorder: parent.recorder; focus: true }
            })",
                          QUrl(u"test.qml"_s));
        // recorder is a required property, so it has to be passed in at creation; setting it
        // afterwards would be too late.
        root.reset(qobject_cast<QQuickItem*>(
            component.createWithInitialProperties({{u"recorder"_s, QVariant::fromValue(&recorder)}})));
        ASSERT_TRUE(root) << component.errorString().toStdString();
        root->setParentItem(window.contentItem());
        window.resize(300, 100);
        window.show();
        // Focus given to a scope goes on to its child with focus: true, here the control.
        root->forceActiveFocus();
    }

    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(&window, Qt::Key(key), modifiers);
    }

    int escapes() const { return root->property("escapes").toInt(); }

    test::TemporaryDirectory directory;
    LuneAppSettings settings{nullptr};
    AcceptingShortcut shortcut;
    LuneShortcutRecorder recorder{settings, shortcut};
    QQmlEngine engine;
    QQuickWindow window;
    // Last member, so it is destroyed first, while the window, engine and recorder it uses still
    // exist.
    std::unique_ptr<QQuickItem> root;
};

TEST_F(KeyRecorderViewTest, ALetterAloneKeepsRecordingAndEscapeStopsWithoutLeavingTheControl)
{
    key(Qt::Key_Return);
    ASSERT_TRUE(recorder.recording());
    key(Qt::Key_A);
    EXPECT_TRUE(recorder.recording());
    EXPECT_EQ(settings.shortcutError(), LuneL(u"请同时按 Ctrl、Alt 或 Super。"_s));

    key(Qt::Key_Escape);
    EXPECT_FALSE(recorder.recording());
    // The sheet around it does not close.
    EXPECT_EQ(escapes(), 0);
    EXPECT_EQ(settings.value().shortcutLabel, u"Ctrl+Alt+Space"_s);

    // Outside recording Escape is the sheet's.
    key(Qt::Key_Escape);
    EXPECT_EQ(escapes(), 1);
}

TEST_F(KeyRecorderViewTest, ARecordedCombinationIsSaved)
{
    // Space starts the recording, and the next key with its modifiers is what gets saved.
    key(Qt::Key_Space);
    key(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(recorder.recording());
    EXPECT_EQ(settings.value().shortcutLabel, u"Ctrl+Shift+K"_s);
}

} // namespace
} // namespace ferrolune::luneKeyRecorderViewTest
