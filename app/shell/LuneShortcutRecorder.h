#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

class GlobalShortcutInterface;
class LuneAppSettings;

// The settings control that records a new global shortcut: a click, the accessibility press,
// Return or Space start recording; a combination with Ctrl, Alt or Super is registered at once
// and saved; Escape or losing focus stop. While it records, the global shortcut is suspended so
// its key reaches the recorder rather than toggling the panel. Settings that refuse the change
// get the saved key registered again, so the registered and the saved shortcut stay the same.
class LuneShortcutRecorder final : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application")
    Q_PROPERTY(bool recording READ recording NOTIFY changed)
    // What the control shows: the prompt while recording, else the saved shortcut's label.
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString accessibleName READ accessibleName NOTIFY changed)

public:
    // Mac virtual key codes the recorder itself reacts to.
    static constexpr std::uint32_t returnKey = 36;
    static constexpr std::uint32_t spaceKey = 49;
    static constexpr std::uint32_t escapeKey = 53;

    LuneShortcutRecorder(LuneAppSettings& settings, GlobalShortcutInterface& shortcut,
                         QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(LuneShortcutRecorder)

    bool recording() const { return m_recording; }
    QString title() const;
    QString text() const;
    QString accessibleName() const;

    // Mouse down and the accessibility press.
    Q_INVOKABLE void press();
    Q_INVOKABLE void focusLost();
    // A key press: Qt's key and modifiers. True when the recorder used it.
    Q_INVOKABLE bool keyPressed(int key, int modifiers);

    // The Mac virtual key code of a Qt key; nothing for a key outside the ANSI table.
    static std::optional<std::uint32_t> keyCode(int qtKey);

Q_SIGNALS:
    void changed();

private:
    void setRecording(bool recording);
    void record(std::uint32_t key, int qtKey, Qt::KeyboardModifiers modifiers);

    LuneAppSettings& m_settings;
    GlobalShortcutInterface& m_shortcut;
    bool m_recording = false;
    // The label shown after a refused save, until the settings change.
    std::optional<QString> m_title;
};

} // namespace ferrolune
