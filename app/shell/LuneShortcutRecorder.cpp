/*
 * Turns a key press into a global shortcut in stages: the Qt key becomes a Mac virtual key code,
 * the modifiers become a mask and a label, and the pair goes first to the shortcut service and
 * then to the settings. Whether recording is on decides how a press is read. Both switches of that
 * state go through setRecording(), which pairs suspending the shortcut with resuming it and emits
 * changed() so that text() is read again.
 */
#include "app/shell/LuneShortcutRecorder.h"

#include "app/design/LuneAppSettings.h"
#include "app/shell/GlobalShortcutInterface.h"
#include "app/shell/LuneGlobalShortcut.h"
#include "core/localization/LuneL.h"

#include <QPointer>
#include <array>
#include <utility>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

// Qt's keys outside Latin-1 and the X keysyms of the same keys.
constexpr std::array<std::pair<int, std::uint32_t>, 12> specialKeys{{
    {Qt::Key_Escape, 0xff1b},
    {Qt::Key_Return, 0xff0d},
    {Qt::Key_Enter, 0xff0d},
    {Qt::Key_Tab, 0xff09},
    {Qt::Key_Backspace, 0xff08},
    {Qt::Key_Left, 0xff51},
    {Qt::Key_Up, 0xff52},
    {Qt::Key_Right, 0xff53},
    {Qt::Key_Down, 0xff54},
    {Qt::Key_Home, 0xff50},
    {Qt::Key_End, 0xff57},
    {Qt::Key_Space, ' '},
}};

} // namespace

LuneShortcutRecorder::LuneShortcutRecorder(LuneAppSettings& settings, GlobalShortcutInterface& shortcut,
                                           QObject* parent)
    : QObject(parent), m_settings(settings), m_shortcut(shortcut)
{
    // A settings change drops the label kept after a refused save, so title() reads the saved one
    // again.
    connect(&m_settings, &LuneAppSettings::changed, this, [this] {
        m_title.reset();
        Q_EMIT changed();
    });
}

// The lookup goes by X keysym: F5 lies four past F1, so it is looked up as 0xffbe + 4 = 0xffc2.
// Printable ASCII keys have the same number as their keysym, so A passes as 0x41; Space, 0x20,
// lies outside that range and needs its table entry.
std::optional<std::uint32_t> LuneShortcutRecorder::keyCode(int qtKey)
{
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return LuneGlobalShortcut::keyCode(0xffbe + static_cast<std::uint32_t>(qtKey - Qt::Key_F1));
    for (const auto& [key, keysym] : specialKeys) {
        if (key == qtKey)
            return LuneGlobalShortcut::keyCode(keysym);
    }
    if (qtKey > 0x20 && qtKey < 0x7f)
        return LuneGlobalShortcut::keyCode(static_cast<std::uint32_t>(qtKey));
    return std::nullopt;
}

QString LuneShortcutRecorder::title() const
{
    return m_title.value_or(m_settings.value().shortcutLabel);
}

QString LuneShortcutRecorder::text() const
{
    return m_recording ? LuneL(u"按下快捷键…"_s) : title();
}

QString LuneShortcutRecorder::accessibleName() const
{
    return LuneL(u"录制顶部面板快捷键"_s);
}

void LuneShortcutRecorder::setRecording(bool recording)
{
    // A repeated call ends here, so suspend() and resume() alternate; focusLost() can thus be
    // called while idle.
    if (m_recording == recording)
        return;
    m_recording = recording;
    if (recording) {
        // The current key would toggle the panel; pressed now, it keeps the saved shortcut.
        m_shortcut.suspend([self = QPointer(this)] {
            if (self)
                self->setRecording(false);
        });
    } else {
        m_shortcut.resume();
    }
    Q_EMIT changed();
}

void LuneShortcutRecorder::press()
{
    setRecording(true);
}

void LuneShortcutRecorder::focusLost()
{
    setRecording(false);
}

bool LuneShortcutRecorder::keyPressed(int key, int modifiers)
{
    const std::optional<std::uint32_t> code = keyCode(key);
    // Tested before the modifiers, so Ctrl+Escape also stops recording and cannot be recorded
    // itself. A key without a code equals none of the constants.
    if (code == escapeKey) {
        setRecording(false);
        return true;
    }
    if (!m_recording) {
        if (code == returnKey || code == spaceKey)
            setRecording(true);
        return true;
    }
    const auto flags = Qt::KeyboardModifiers::fromInt(static_cast<unsigned>(modifiers));
    // Shift alone does not pass: Shift+K sets the error and recording goes on.
    if (!(flags & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        m_settings.setShortcutError(LuneL(u"请同时按 Ctrl、Alt 或 Super。"_s));
        return true;
    }
    if (!code) {
        m_settings.setShortcutError(LuneL(u"该快捷键不可用或已被占用，请换一个组合。"_s));
        return true;
    }
    record(*code, key, flags);
    return true;
}

void LuneShortcutRecorder::record(std::uint32_t key, int qtKey, Qt::KeyboardModifiers modifiers)
{
    std::uint32_t mask = 0;
    QStringList parts;
    const std::array<std::tuple<Qt::KeyboardModifier, std::uint32_t, QString>, 4> order{{
        {Qt::ControlModifier, LuneGlobalShortcut::controlKey, u"Ctrl"_s},
        {Qt::AltModifier, LuneGlobalShortcut::optionKey, u"Alt"_s},
        {Qt::ShiftModifier, LuneGlobalShortcut::shiftKey, u"Shift"_s},
        {Qt::MetaModifier, LuneGlobalShortcut::commandKey, u"Super"_s},
    }};
    for (const auto& [modifier, bit, name] : order) {
        if (modifiers & modifier) {
            mask |= bit;
            parts << name;
        }
    }
    // Ctrl, Shift and K give "Ctrl+Shift+K" whatever order they were pressed in; Ctrl and Return,
    // which has no printable character, give "Ctrl+Key 36".
    if (key == spaceKey)
        parts << u"Space"_s;
    else if (qtKey > 0x20 && qtKey < 0x7f)
        parts << QString(QChar(qtKey)).toUpper();
    else
        parts << u"Key %1"_s.arg(key);
    const QString label = parts.join(u'+');

    // A refused key keeps recording; register() said why.
    if (!m_shortcut.registerKey(key, mask))
        return;
    const LuneUIConfiguration previous = m_settings.value();
    m_settings.update([&](LuneUIConfiguration& value) {
        value.shortcutKey = key;
        value.shortcutModifiers = mask;
        value.shortcutLabel = label;
    });
    const LuneUIConfiguration now = m_settings.value();
    // Reading the settings back shows whether the save was taken. The old label is set after
    // update(), since a changed signal during it would clear m_title.
    if (now.shortcutKey != key || now.shortcutModifiers != mask) {
        m_shortcut.registerKey(previous.shortcutKey, previous.shortcutModifiers);
        m_title = previous.shortcutLabel;
    }
    setRecording(false);
}

} // namespace ferrolune
