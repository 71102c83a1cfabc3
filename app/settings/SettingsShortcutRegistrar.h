#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <cstdint>

namespace ferrolune {

// The global hot key as the settings window registers it; the shell hands in the real one.
class SettingsShortcutRegistrar : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Handed in by the shell")

public:
    using QObject::QObject;
    Q_DISABLE_COPY_MOVE(SettingsShortcutRegistrar)

    // False when the key could not be taken; the reason is in the settings' shortcutError.
    virtual bool registerKey(std::uint32_t key, std::uint32_t modifiers) = 0;
};

} // namespace ferrolune
