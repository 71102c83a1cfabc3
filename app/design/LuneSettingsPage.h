#pragma once

#include "hooksupport/EnumNames.h"

#include <QString>
#include <array>

namespace ferrolune {

// A page of the settings window; its raw value is its id.
enum class LuneSettingsPage
{
    options,
    shortcuts,
    advanced,
    style,
    notch,
    displays,
    agents,
    usage,
    notifications,
    doctor,
    about
};

template <> struct EnumNames<LuneSettingsPage>
{
    static constexpr std::array<std::string_view, 11> names{"options",       "shortcuts", "advanced", "style",
                                                            "notch",         "displays",  "agents",   "usage",
                                                            "notifications", "doctor",    "about"};
};

inline constexpr auto allLuneSettingsPages = allCases<LuneSettingsPage>();

// The page title in the interface language.
QString title(LuneSettingsPage page);
// The symbol shown beside the title (a name of the symbol catalog).
QString symbol(LuneSettingsPage page);

} // namespace ferrolune
