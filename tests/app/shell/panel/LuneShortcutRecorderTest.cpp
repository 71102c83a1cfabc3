/*
 * Checks the shortcut recorder against a fake registrar and real settings. A recording starts by
 * click, Return or Space and suspends the current shortcut; a usable combination is registered
 * first and then saved, and the recording ends. A refused key leaves it running, and a refused
 * save registers the old key again. However the recording ends, the shortcut is resumed. Without
 * configure the settings cannot be written, which the rollback tests rely on.
 */
#include "app/shell/LuneShortcutRecorder.h"

#include "OffscreenApplication.h"
#include "app/design/LuneAppSettings.h"
#include "app/shell/GlobalShortcutInterface.h"
#include "core/localization/LuneL.h"
#include "testsupport/TemporaryDirectory.h"

#include <QSet>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace ferrolune::luneShortcutRecorderTest {
namespace {

using namespace Qt::StringLiterals;

// Registers anything but the combinations another program holds; keeps the registered one.
class FakeShortcut final : public GlobalShortcutInterface
{
public:
    void setAction(std::function<void()>) override {}
    // Notes each attempt, refused ones too, so a test can check the order of calls. A refusal
    // leaves registered as it was.
    bool registerKey(std::uint32_t key, std::uint32_t modifiers) override
    {
        calls << qMakePair(key, modifiers);
        if (taken.contains(qMakePair(key, modifiers)))
            return false;
        registered = qMakePair(key, modifiers);
        return true;
    }
    void suspend(std::function<void()> pressed) override { suspended = std::move(pressed); }
    // An empty optional means not suspended; that is how the tests tell whether the shortcut was
    // given back.
    void resume() override { suspended.reset(); }
    void release() override {}

    // Set while the recorder holds the shortcut off; calling it is the key pressed meanwhile.
    std::optional<std::function<void()>> suspended;

    QSet<QPair<std::uint32_t, std::uint32_t>> taken;
    QList<QPair<std::uint32_t, std::uint32_t>> calls;
    // Starts as the default the settings hold, so key 49 with 0x1800 is Ctrl+Alt+Space before
    // anything is recorded.
    QPair<std::uint32_t, std::uint32_t> registered{49, 0x1800};
};

class ShortcutRecorder : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::ensureOffscreenApplication(); }

    // Writable settings over a data directory of their own.
    void configure() { settings.configure(QString::fromStdString(temporary.file("data"))); }

    test::TemporaryDirectory temporary;
    LuneAppSettings settings{nullptr};
    FakeShortcut shortcut;
    LuneShortcutRecorder recorder{settings, shortcut};
};

TEST_F(ShortcutRecorder, StartsOnlyOnClickReturnOrSpaceAndStopsOnEscape)
{
    recorder.keyPressed(Qt::Key_A, 0);
    EXPECT_FALSE(recorder.recording());
    for (const int start : {Qt::Key_Return, Qt::Key_Space}) {
        recorder.keyPressed(start, 0);
        EXPECT_TRUE(recorder.recording());
        EXPECT_EQ(recorder.text(), LuneL(u"按下快捷键…"_s));
        recorder.keyPressed(Qt::Key_Escape, 0);
        EXPECT_FALSE(recorder.recording());
        EXPECT_EQ(recorder.text(), u"Ctrl+Alt+Space"_s);
    }
    recorder.press();
    recorder.focusLost();
    EXPECT_FALSE(recorder.recording());
    // Starting, cancelling and losing focus must not touch the registration; only a recorded key
    // does.
    EXPECT_TRUE(shortcut.calls.isEmpty());
}

TEST_F(ShortcutRecorder, RecordedCombinationsAreRegisteredSavedAndLabelled)
{
    configure();
    struct Case
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::uint32_t code;
        std::uint32_t mask;
        QString label;
    };
    // The masks add up: 0x1800 is Ctrl with Alt, and Super with Shift gives 0x300. F1 has no name
    // of its own here, so its label falls back to the key code.
    const Case cases[] = {
        {Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier, 49, 0x1800, u"Ctrl+Alt+Space"_s},
        {Qt::Key_K, Qt::MetaModifier | Qt::ShiftModifier, 40, 0x300, u"Shift+Super+K"_s},
        {Qt::Key_F1, Qt::ControlModifier | Qt::AltModifier, 122, 0x1800, u"Ctrl+Alt+Key 122"_s},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.label.toStdString());
        recorder.press();
        recorder.keyPressed(testCase.key, static_cast<int>(testCase.modifiers.toInt()));
        EXPECT_FALSE(recorder.recording());
        EXPECT_EQ(shortcut.registered, qMakePair(testCase.code, testCase.mask));
        EXPECT_EQ(settings.value().shortcutKey, testCase.code);
        EXPECT_EQ(settings.value().shortcutModifiers, testCase.mask);
        EXPECT_EQ(recorder.text(), testCase.label);
    }
}

TEST_F(ShortcutRecorder, RefusedCombinationsKeepRecordingAndSayWhy)
{
    configure();
    // Holds Super+Space, the combination of the second row below.
    shortcut.taken.insert(qMakePair(std::uint32_t{49}, std::uint32_t{0x100}));
    struct Case
    {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString error;
    };
    const QString taken = LuneL(u"该快捷键不可用或已被占用，请换一个组合。"_s);
    // The three refusals have different causes: the modifiers, the registration and the key table.
    // For a refused registration the recorder sets no error of its own, and the fake sets none, so
    // the text stays empty.
    const Case cases[] = {
        {"shift alone", Qt::Key_A, Qt::ShiftModifier, LuneL(u"请同时按 Ctrl、Alt 或 Super。"_s)},
        {"held by another program", Qt::Key_Space, Qt::MetaModifier, {}},
        {"a key outside the table", Qt::Key_Insert, Qt::ControlModifier, taken},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Clears the text of the row before, which could otherwise pass for this row's.
        settings.setShortcutError({});
        recorder.press();
        recorder.keyPressed(testCase.key, static_cast<int>(testCase.modifiers.toInt()));
        EXPECT_TRUE(recorder.recording());
        EXPECT_EQ(settings.shortcutError(), testCase.error);
        EXPECT_EQ(settings.value().shortcutKey, 49u);
        EXPECT_EQ(shortcut.registered, qMakePair(std::uint32_t{49}, std::uint32_t{0x1800}));
    }
}

// Settings that refuse the change get the saved key back at once.
TEST_F(ShortcutRecorder, ReadOnlySettingsRollTheRegistrationBack)
{
    recorder.press();
    recorder.keyPressed(Qt::Key_K, static_cast<int>((Qt::ControlModifier | Qt::AltModifier).toInt()));
    EXPECT_FALSE(recorder.recording());
    // Ctrl+Alt+K is registered first, the save is refused, and then the saved key 49 is registered
    // again.
    const QList<QPair<std::uint32_t, std::uint32_t>> expected{qMakePair(40u, 0x1800u),
                                                              qMakePair(49u, 0x1800u)};
    EXPECT_EQ(shortcut.calls, expected);
    EXPECT_EQ(shortcut.registered, qMakePair(49u, 0x1800u));
    EXPECT_EQ(recorder.text(), u"Ctrl+Alt+Space"_s);
}

// The current key must reach the recorder, not toggle the panel, exactly while it records.
TEST_F(ShortcutRecorder, TheShortcutIsSuspendedWhileRecording)
{
    configure();
    // Super+K, pressed in the loop below, has to be refused for the recording to go on.
    shortcut.taken.insert(qMakePair(std::uint32_t{40}, std::uint32_t{0x100}));
    const int controlAlt = static_cast<int>((Qt::ControlModifier | Qt::AltModifier).toInt());
    struct Case
    {
        const char* name;
        std::function<void()> start;
        std::function<void()> end;
    };
    const Case cases[] = {
        {"click, Escape", [&] { recorder.press(); }, [&] { recorder.keyPressed(Qt::Key_Escape, 0); }},
        {"Return, focus lost", [&] { recorder.keyPressed(Qt::Key_Return, 0); },
         [&] { recorder.focusLost(); }},
        {"Space, a recorded key", [&] { recorder.keyPressed(Qt::Key_Space, 0); },
         [&] { recorder.keyPressed(Qt::Key_J, controlAlt); }},
        {"click, the current key pressed", [&] { recorder.press(); },
         [&] {
             // Copied before the call: ending the recording calls resume, which resets the
             // optional and would destroy the function while it runs.
             const std::function<void()> pressed = *shortcut.suspended;
             pressed();
         }},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        testCase.start();
        ASSERT_TRUE(shortcut.suspended.has_value());
        // Refused keys keep it recording, and suspended.
        recorder.keyPressed(Qt::Key_A, 0);
        recorder.keyPressed(Qt::Key_K, static_cast<int>(Qt::MetaModifier));
        EXPECT_TRUE(shortcut.suspended.has_value());
        testCase.end();
        EXPECT_FALSE(recorder.recording());
        EXPECT_FALSE(shortcut.suspended.has_value());
    }
    // Only the recorded key changed the shortcut; the current key pressed kept it.
    EXPECT_EQ(settings.value().shortcutKey, 38u);
    EXPECT_EQ(recorder.text(), u"Ctrl+Alt+J"_s);
}

// A refused save registers the previous key again and still gives the shortcut back.
TEST_F(ShortcutRecorder, ARefusedSaveResumesThePreviousShortcut)
{
    // The settings are not configured here either, so the save fails after the new key was
    // registered.
    recorder.press();
    recorder.keyPressed(Qt::Key_K, static_cast<int>((Qt::ControlModifier | Qt::AltModifier).toInt()));
    EXPECT_FALSE(shortcut.suspended.has_value());
    EXPECT_EQ(shortcut.registered, qMakePair(49u, 0x1800u));
}

} // namespace
} // namespace ferrolune::luneShortcutRecorderTest
