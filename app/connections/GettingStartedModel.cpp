/*
 * Holds the position in a three-step guide and builds the localized texts shown with it. Moving
 * forward or back changes one counter and emits changed, the signal on which the step and the
 * texts notify. A language change emits the same signal, so the texts are translated again when
 * next read. The end of the guide is handed to the store.
 */
#include "app/connections/GettingStartedModel.h"

#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

GettingStartedRow row(const QString& marker, const QString& title, const QString& detail, bool symbol)
{
    // The marker is passed on untranslated, since it is a digit or a symbol's name.
    return {marker, LuneL(title), LuneL(detail), symbol};
}

} // namespace

GettingStartedModel::GettingStartedModel(QObject* parent) : QObject(parent)
{
    connect(&LuneLocalization::shared(), &LuneLocalization::languageDidChange, this,
            &GettingStartedModel::changed);
}

QString GettingStartedModel::mainTitle() const
{
    const QStringList titles{LuneL(u"连接我的 Agent"_s), LuneL(u"下一步"_s), LuneL(u"进入工作台"_s)};
    return titles.value(m_step, titles.last());
}

QList<GettingStartedRow> GettingStartedModel::introductionRows() const
{
    return {
        row(u"1"_s, u"选择你正在使用的 Agent"_s, u"下一步会检测本机来源。只有你点击连接后，才开始读取。"_s,
            false),
        row(u"2"_s, u"看清支持哪些内容"_s,
            u"每张连接卡片会说明可读取的内容；没有提供的活动或额度不会凭空显示。"_s, false),
        row(u"3"_s, u"分清示例和真实记录"_s,
            u"未连接时可以浏览示例。连接成功后，切换到自己的记录；页脚会标明当前模式。"_s, false),
    };
}

QList<GettingStartedRow> GettingStartedModel::nextStepRows() const
{
    return {
        row(u"bubble.left.and.bubble.right"_s, u"对话"_s,
            u"查看已连接 Agent 的对话目录。点击一条展开信息；正文读取需单独操作，取决于来源支持。"_s, true),
        row(u"chart.bar"_s, u"用量"_s,
            u"查看来源提供的账户额度。OpenCode 等未提供账户额度的来源不会显示用量，这不代表连接失败。"_s,
            true),
        row(u"bookmark"_s, u"接着做"_s, u"记下停在哪里、下一步做什么，需要时设置提醒，回来继续。"_s, true),
        row(u"menubar.rectangle"_s, u"顶部面板"_s,
            u"将鼠标移到屏幕顶部查看简报；也可从托盘图标打开工作台。显示方式可在设置中调整。"_s, true),
    };
}

void GettingStartedModel::advance()
{
    // From step 0 two calls reach step 2; a third finishes the guide and leaves the counter at 2,
    // so the title list is not overrun.
    if (m_step > 1) {
        finish();
        return;
    }
    ++m_step;
    Q_EMIT changed();
}

void GettingStartedModel::back()
{
    if (m_step == 0)
        return;
    --m_step;
    Q_EMIT changed();
}

void GettingStartedModel::finish()
{
    // With no store set, or one already destroyed, the QPointer is null and finishing does
    // nothing.
    if (m_store)
        m_store->connections().finishGettingStarted();
}

} // namespace ferrolune
