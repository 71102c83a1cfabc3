#pragma once

#include "hooksupport/EnumNames.h"

#include <QString>
#include <QStringView>
#include <array>
#include <cstddef>
#include <string_view>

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

// Everything a feature declares, in one row: its raw value in the settings file, the Chinese key
// of its name in the interface language, the symbol beside that name in the workbench's sidebar
// (a name of the symbol catalog) and more words the settings search finds it by.
struct LuneFeatureDeclaration
{
    LuneFeature feature;
    std::string_view raw;
    QStringView titleKey;
    QStringView symbol;
    QStringView keywords;
};

// One row per feature, in the features' order; a new feature adds its case above and its row here.
inline constexpr std::array luneFeatureTable{
    LuneFeatureDeclaration{LuneFeature::sessions, "sessions", u"对话", u"bubble.left.and.bubble.right",
                           u"Sessions"},
    LuneFeatureDeclaration{LuneFeature::popout, "popout", u"独立对话", u"macwindow.on.rectangle",
                           u"Pop-out chat"},
    LuneFeatureDeclaration{LuneFeature::usage, "usage", u"用量", u"chart.bar.xaxis", u"Usage"},
    LuneFeatureDeclaration{LuneFeature::routes, "routes", u"快捷目录", u"folder", u"Quick Routes"},
    LuneFeatureDeclaration{LuneFeature::actions, "actions", u"快捷命令", u"bolt", u"Fast Actions"},
    LuneFeatureDeclaration{LuneFeature::views, "views", u"终端工作区", u"rectangle.split.2x2", u"Views"},
    LuneFeatureDeclaration{LuneFeature::servers, "servers", u"本地服务", u"network", u"Local Servers"},
    LuneFeatureDeclaration{LuneFeature::kanban, "kanban", u"看板", u"rectangle.split.3x1", u"Kanban"},
};

template <> struct EnumNames<LuneFeature>
{
    static constexpr auto names = [] {
        std::array<std::string_view, luneFeatureTable.size()> raw{};
        for (std::size_t index = 0; index < raw.size(); ++index)
            raw[index] = luneFeatureTable[index].raw;
        return raw;
    }();
};

inline constexpr auto allLuneFeatures = allCases<LuneFeature>();

consteval bool luneFeatureTableInOrder()
{
    for (std::size_t index = 0; index < luneFeatureTable.size(); ++index) {
        if (luneFeatureTable[index].feature != static_cast<LuneFeature>(index))
            return false;
    }
    return true;
}
static_assert(luneFeatureTableInOrder(), "one row per feature, in the features' order");

// The feature's name in the interface language, and the Chinese key it is looked up by.
QString title(LuneFeature feature);
QString titleKey(LuneFeature feature);
// The symbol beside its name in the workbench's sidebar (a name of the symbol catalog).
QString symbol(LuneFeature feature);
// More words the settings search finds the feature by, besides its name.
QString searchKeywords(LuneFeature feature);

} // namespace ferrolune
