#pragma once

#include "hooksupport/EnumNames.h"

#include <QString>
#include <array>
#include <optional>

class QSettings;

namespace ferrolune {

// The look of the whole application: translucent glass following the system's light or
// dark mode, opaque black, or opaque light "codex".
enum class LuneAppearance
{
    glass,
    black,
    codex
};

template <> struct EnumNames<LuneAppearance>
{
    static constexpr std::array<std::string_view, 3> names{"glass", "black", "codex"};
};

inline constexpr auto allLuneAppearances = allCases<LuneAppearance>();

// The settings key the choice is kept under.
inline const QString luneAppearanceKey = QStringLiteral("ferrolune.appearance");

// The stored choice; a missing or unknown value (also "Black") reads as glass.
LuneAppearance storedAppearance(const QSettings& settings);

// Whether views below draw dark: always for black, never for codex, by the system for glass.
bool drawsDark(LuneAppearance appearance, bool systemDark);

} // namespace ferrolune
