#include "app/design/LuneSettingsPage.h"
#include "app/store/LuneFeature.h"
#include "core/localization/LuneEnglishCatalog.h"

#include <gtest/gtest.h>

namespace designTextsTest {

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

// Every text the settings and design code renders has its English line in the catalog.
TEST(DesignTexts, EveryKeyHasAnEnglishText)
{
    QStringList keys{
        u"设置档案暂不可读，原文件已保留，功能读取已暂停。"_s,
        u"请保留顶部面板或托盘图标中的一个入口。"_s,
        u"设置档案被外部修改，已保留原文件；重新打开应用后再试。"_s,
        u"设置未保存，请检查本机存储后重试。"_s,
        u"设置值超出允许范围，未保存。"_s,
        u"等待重置时间更新"_s,
        u"1 小时内重置"_s,
        u"{0} 小时后重置"_s,
        u"重置时间过远，暂无法显示"_s,
        u"时间未知"_s,
        u"刚刚"_s,
        u"{0} 小时后"_s,
        u"{0} 分钟前"_s,
        u"{0} 小时前"_s,
        u"{0} 天前"_s,
        u" · 图标暂缺"_s,
    };
    // The tests run in Chinese, so the titles come back as their keys.
    const auto& catalog = LuneEnglishCatalog::values();
    for (const auto feature : allLuneFeatures)
        keys.append(title(feature));
    for (const auto page : allLuneSettingsPages)
        keys.append(title(page));
    for (const auto& key : keys)
        EXPECT_TRUE(catalog.contains(key)) << key.toStdString();
}

} // namespace

} // namespace designTextsTest
