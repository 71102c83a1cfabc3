/*
 * Reads the stored look from the settings and settles, from that look and the system's mode,
 * whether to draw dark.
 */
#include "app/design/LuneAppearance.h"

#include <QSettings>

namespace ferrolune {

LuneAppearance storedAppearance(const QSettings& settings)
{
    const auto stored = settings.value(luneAppearanceKey).toString().toStdString();
    return enumFromRawValue<LuneAppearance>(stored).value_or(LuneAppearance::glass);
}

bool drawsDark(LuneAppearance appearance, bool systemDark)
{
    switch (appearance) {
    case LuneAppearance::glass:
        return systemDark;
    case LuneAppearance::black:
        return true;
    case LuneAppearance::codex:
        return false;
    }
    // Reached only by a value outside the enumerators; it then draws as glass does.
    return systemDark;
}

} // namespace ferrolune
