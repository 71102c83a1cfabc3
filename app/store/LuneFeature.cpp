#include "app/store/LuneFeature.h"

#include "core/localization/LuneL.h"

#include <QStringView>

namespace ferrolune {

namespace {

// What the interface shows of each feature, in one row per feature: the sidebar and the
// settings search read it from here.
struct LuneFeatureFacts
{
    LuneFeature feature;
    // Chinese: the key of the name in the interface language.
    QStringView title;
    QStringView symbol;
    QStringView keywords;
};

constexpr std::array<LuneFeatureFacts, allLuneFeatures.size()> featureFacts{{
    {LuneFeature::sessions, u"对话", u"bubble.left.and.bubble.right", u"Sessions"},
    {LuneFeature::popout, u"独立对话", u"macwindow.on.rectangle", u"Pop-out chat"},
    {LuneFeature::usage, u"用量", u"chart.bar.xaxis", u"Usage"},
    {LuneFeature::routes, u"快捷目录", u"folder", u"Quick Routes"},
    {LuneFeature::actions, u"快捷命令", u"bolt", u"Fast Actions"},
    {LuneFeature::views, u"终端工作区", u"rectangle.split.2x2", u"Views"},
    {LuneFeature::servers, u"本地服务", u"network", u"Local Servers"},
    {LuneFeature::kanban, u"看板", u"rectangle.split.3x1", u"Kanban"},
}};

constexpr bool inFeatureOrder()
{
    for (std::size_t index = 0; index < featureFacts.size(); ++index) {
        if (featureFacts[index].feature != allLuneFeatures[index])
            return false;
    }
    return true;
}
static_assert(inFeatureOrder(), "one row per feature, in the features' order");

const LuneFeatureFacts& facts(LuneFeature feature)
{
    return featureFacts[static_cast<std::size_t>(feature)];
}

} // namespace

QString titleKey(LuneFeature feature)
{
    return facts(feature).title.toString();
}

QString title(LuneFeature feature)
{
    return LuneL(titleKey(feature));
}

QString symbol(LuneFeature feature)
{
    return facts(feature).symbol.toString();
}

QString searchKeywords(LuneFeature feature)
{
    return facts(feature).keywords.toString();
}

} // namespace ferrolune
