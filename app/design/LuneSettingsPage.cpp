/*
 * Maps each settings page to its Chinese source title and its symbol name in a single switch. The
 * title goes through LuneL on every call to reach the interface language, while the symbol name is
 * returned as it stands.
 */
#include "app/design/LuneSettingsPage.h"

#include "core/localization/LuneL.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

struct PageTexts
{
    QString title;
    QString symbol;
};

PageTexts texts(LuneSettingsPage page)
{
    // There is no default branch, so a compiler that warns about unhandled enumerators can point
    // at a page added without texts.
    switch (page) {
    case LuneSettingsPage::options:
        return {u"功能与启动"_s, u"switch.2"_s};
    case LuneSettingsPage::shortcuts:
        return {u"快捷键"_s, u"command"_s};
    case LuneSettingsPage::advanced:
        return {u"高级"_s, u"slider.horizontal.3"_s};
    case LuneSettingsPage::style:
        return {u"主题与效果"_s, u"paintpalette"_s};
    case LuneSettingsPage::notch:
        return {u"顶部面板"_s, u"menubar.rectangle"_s};
    case LuneSettingsPage::displays:
        return {u"显示器与入口"_s, u"display"_s};
    case LuneSettingsPage::agents:
        return {u"连接 Agent"_s, u"square.stack.3d.up"_s};
    case LuneSettingsPage::usage:
        return {u"用量"_s, u"chart.bar"_s};
    case LuneSettingsPage::notifications:
        return {u"通知"_s, u"bell"_s};
    case LuneSettingsPage::doctor:
        return {u"诊断"_s, u"stethoscope"_s};
    case LuneSettingsPage::about:
        return {u"关于"_s, u"info.circle"_s};
    }
    // Reached only by a value outside the enumerators, such as one made by a cast; both texts are
    // then empty.
    return {};
}

} // namespace

QString title(LuneSettingsPage page)
{
    return LuneL(texts(page).title);
}

QString symbol(LuneSettingsPage page)
{
    return texts(page).symbol;
}

} // namespace ferrolune
