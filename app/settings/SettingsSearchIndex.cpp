/*
 * Builds the list of rows that the settings search runs over and filters it by a query. Two
 * sources feed it: the features, whose titles and keywords come from per-feature functions, and a
 * fixed table of the remaining rows, held as source text. Each call to entries() joins the two and
 * translates the fixed titles at that moment. results() starts from such a fresh list and keeps
 * what the entry's own matches() accepts.
 */
#include "app/settings/SettingsSearchIndex.h"

#include "app/store/LuneFeature.h"
#include "core/localization/LuneL.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

// A row before translation: the title is source text for LuneL, while the keywords enter the index
// unchanged.
struct FixedEntry
{
    // Keep it unique across this table and the features' raw values: a chosen result is looked up
    // by id and the first hit wins.
    QString id;
    QString title;
    LuneSettingsPage page;
    QString keywords;
};

using Page = LuneSettingsPage;

const QList<FixedEntry>& fixedEntries()
{
    // Built once, on the first call, so the titles must stay source text here: a translated one
    // would be frozen in the language of that moment. Row order is also the order of the search
    // results.
    static const QList<FixedEntry> table{
        {u"language"_s, u"应用语言"_s, Page::options, u"简体中文 language"_s},
        {u"clock"_s, u"时钟格式"_s, Page::options, u"12 24 时间"_s},
        {u"login"_s, u"登录时启动"_s, Page::options, u"开机 startup"_s},
        {u"shortcut"_s, u"展开或收起顶部面板"_s, Page::shortcuts, u"热键 面板"_s},
        {u"approval"_s, u"提示审批"_s, Page::shortcuts, u"允许 拒绝 始终允许"_s},
        {u"limit"_s, u"可见对话数量"_s, Page::advanced, u"列表 上限 sessions"_s},
        {u"message"_s, u"每条消息显示上限"_s, Page::advanced, u"正文 transcript maximum 回复"_s},
        {u"refresh"_s, u"来源刷新间隔"_s, Page::advanced, u"轮询 更新 额度"_s},
        {u"retention"_s, u"已完成任务保留"_s, Page::advanced, u"看板 finished"_s},
        {u"reset"_s, u"恢复界面默认设置"_s, Page::advanced, {}},
        {u"theme"_s, u"主题"_s, Page::style, u"玻璃 黑色 codex"_s},
        {u"glass"_s, u"玻璃深度"_s, Page::style, u"透明 材质"_s},
        {u"animation"_s, u"界面动效"_s, Page::style, u"波形 运动"_s},
        {u"width"_s, u"展开宽度"_s, Page::notch, u"notch"_s},
        {u"hoverWidth"_s, u"简报宽度"_s, Page::notch, u"悬停"_s},
        {u"resident"_s, u"收起内容宽度"_s, Page::notch, {}},
        {u"hover"_s, u"悬停简报"_s, Page::notch, {}},
        {u"models"_s, u"模型名称"_s, Page::notch, {}},
        {u"resources"_s, u"进程资源"_s, Page::notch, u"CPU 内存"_s},
        {u"display"_s, u"显示器"_s, Page::displays, {}},
        {u"notchEnabled"_s, u"顶部面板入口"_s, Page::displays, {}},
        {u"menuBar"_s, u"托盘图标入口"_s, Page::displays, {}},
        // The vendor's company name stays out of the words.
        {u"agents"_s, u"选择 Agent"_s, Page::agents,
         u"连接 work buddy workbuddy 工作伙伴 WorkBuddy Codex Claude CodeBuddy"_s},
        {u"quotaHeader"_s, u"简报显示额度"_s, Page::usage, {}},
        {u"quotaDirection"_s, u"额度方向"_s, Page::usage, u"剩余 已用"_s},
        {u"countdown"_s, u"重置倒计时"_s, Page::usage, {}},
        {u"delay"_s, u"移出后收起延迟"_s, Page::notch, u"悬停 hover"_s},
        {u"settingsShortcut"_s, u"设置快捷键"_s, Page::shortcuts, {}},
        {u"workbenchShortcut"_s, u"工作台快捷键"_s, Page::shortcuts, {}},
        {u"quitShortcut"_s, u"退出快捷键"_s, Page::shortcuts, {}},
        {u"notification-enabled"_s, u"开启系统通知"_s, Page::notifications, {}},
        {u"notification-completed"_s, u"任务完成通知"_s, Page::notifications, {}},
        {u"notification-attention"_s, u"需要关注通知"_s, Page::notifications, {}},
        {u"notification-continuity"_s, u"接着做到期通知"_s, Page::notifications, {}},
        {u"notification-sound"_s, u"播放通知音效"_s, Page::notifications, u"声音"_s},
        {u"notification-quiet"_s, u"系统通知安静时段"_s, Page::notifications, u"开始 结束 时间"_s},
        {u"notification-permission"_s, u"通知权限"_s, Page::notifications, u"系统授权 申请 刷新"_s},
        {u"notifications"_s, u"系统通知"_s, Page::notifications, u"声音 完成 关注 安静 到期 权限"_s},
        {u"doctor"_s, u"连接诊断"_s, Page::doctor, u"检查 错误 读取 权限"_s},
        {u"about"_s, u"版本与本机数据"_s, Page::about, u"日志 更新 保存位置"_s},
    };
    return table;
}

} // namespace

QList<LuneSettingEntry> SettingsSearchIndex::entries()
{
    QList<LuneSettingEntry> result;
    // Features go first, so a search that matches both kinds lists them above the fixed rows.
    for (const LuneFeature feature : allLuneFeatures)
        result.append(
            {QString::fromLatin1(rawValue(feature)), title(feature), Page::options, searchKeywords(feature)});
    for (const FixedEntry& entry : fixedEntries())
        result.append({entry.id, LuneL(entry.title), entry.page, entry.keywords});
    return result;
}

QList<LuneSettingEntry> SettingsSearchIndex::results(const QString& query)
{
    QList<LuneSettingEntry> found;
    // The list is a temporary that lives as long as this loop, so a match can be moved out of it
    // instead of copied.
    for (LuneSettingEntry& entry : entries()) {
        if (entry.matches(query))
            found.append(std::move(entry));
    }
    return found;
}

} // namespace ferrolune
