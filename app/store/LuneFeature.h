#pragma once

#include "hooksupport/EnumNames.h"

#include <QString>
#include <array>

namespace ferrolune {

// A feature the user switches on or off; the settings file names them by raw value.
enum class LuneFeature
{
    sessions,
    popout,
    usage,
    routes,
    actions,
    views,
    servers,
    kanban
};

template <> struct EnumNames<LuneFeature>
{
    static constexpr std::array<std::string_view, 8> names{"sessions", "popout", "usage",   "routes",
                                                           "actions",  "views",  "servers", "kanban"};
};

inline constexpr auto allLuneFeatures = allCases<LuneFeature>();

// The feature's name in the interface language, and the Chinese key it is looked up by.
QString title(LuneFeature feature);
QString titleKey(LuneFeature feature);
// The symbol beside its name in the workbench's sidebar (a name of the symbol catalog).
QString symbol(LuneFeature feature);
// More words the settings search finds the feature by, besides its name.
QString searchKeywords(LuneFeature feature);

} // namespace ferrolune
