#include "core/demo/DemoFixtures.h"

#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

QuotaWindow window(const QString& id, const QString& label, double usedPercent, Instant resetsAt)
{
    QuotaWindow window;
    window.id = id;
    window.label = LuneL(label);
    window.usedPercent = usedPercent;
    window.resetsAt = resetsAt;
    return window;
}

UsageSnapshot demoUsage(const AgentProvider& provider, QList<QuotaWindow> windows,
                        QList<std::int64_t> dailyHistory, Instant updatedAt)
{
    UsageSnapshot snapshot;
    snapshot.provider = provider;
    snapshot.accountLabel = LuneL(u"个人账号 · 示例"_s);
    snapshot.windows = std::move(windows);
    // The last day of the history is today.
    snapshot.dailyTokens = dailyHistory.last();
    snapshot.dailyHistory = std::move(dailyHistory);
    snapshot.updatedAt = updatedAt;
    snapshot.isDemo = true;
    return snapshot;
}

QStringList localized(const QStringList& keys)
{
    QStringList texts;
    for (const auto& key : keys)
        texts.append(LuneL(key));
    return texts;
}

ContinuityRecord demoRecord(const QString& id, EvidenceKind evidence, ContinuityRecord::State state,
                            Instant savedAt, std::optional<Instant> remindAt,
                            const QStringList& sourceSessionIDs, const QString& title, const QString& goal,
                            const QString& lastProgress, const QStringList& decisions,
                            const QStringList& pendingItems)
{
    ContinuityRecord record;
    record.id = id;
    record.title = LuneL(title);
    record.goal = LuneL(goal);
    record.lastProgress = LuneL(lastProgress);
    record.decisions = localized(decisions);
    record.pendingItems = localized(pendingItems);
    record.sourceSessionIDs = sourceSessionIDs;
    record.evidence = evidence;
    record.state = state;
    record.savedAt = savedAt;
    record.lastProgressAt = savedAt;
    record.remindAt = remindAt;
    record.isDemo = true;
    return record;
}

} // namespace

QList<UsageSnapshot> DemoFixtures::usage(Instant now)
{
    return {
        demoUsage(AgentProvider::codex,
                  {window(u"codex-short"_s, u"5 小时额度"_s, 32, now + 8280),
                   window(u"codex-week"_s, u"每周额度"_s, 54, now + 280800)},
                  {67000, 96000, 142000, 82000, 210000, 128000, 184200}, now - 60),
        demoUsage(AgentProvider::claude,
                  {window(u"claude-short"_s, u"5 小时额度"_s, 76, now + 2880),
                   window(u"claude-week"_s, u"每周额度"_s, 41, now + 352800)},
                  {35000, 82000, 67000, 154000, 88000, 102000, 126800}, now - 120),
    };
}

QList<ContinuityRecord> DemoFixtures::records(Instant now)
{
    QList<ContinuityRecord> records;
    records.append(
        demoRecord(u"demo-record-video"_s, EvidenceKind::userConfirmed, ContinuityRecord::State::active,
                   now - 345600, std::nullopt, {u"demo-video"_s, u"demo-article"_s},
                   u"第一期内容，停在开场选择"_s, u"用一条视频和一篇文章，讲清楚一次真实的 AI 合作体验。"_s,
                   u"视频口播稿和镜头清单已经有了，文章也有了结构。还没有选择开场，尚未录制。"_s,
                   {u"用自己的真实体验，不做产品功能清单"_s, u"视频控制在两分钟以内"_s},
                   {u"从故事开场与演示开场中选一个"_s, u"录制口播，再检查文章是否符合实际体验"_s}));
    records.append(demoRecord(u"demo-record-study"_s, EvidenceKind::agentReported,
                              ContinuityRecord::State::active, now - 262800, std::nullopt, {u"demo-study"_s},
                              u"口语计划，还没试第一天"_s, u"每天用 15 分钟练习旅游和日常对话。"_s,
                              u"七天练习卡已经整理好。计划完成了，练习还没有开始。"_s,
                              {u"每天 15 分钟"_s, u"先练日常表达，不以考试为目标"_s},
                              {u"试做第一天的自我介绍"_s, u"把过难或过简单的地方告诉 Agent"_s}));
    records.append(demoRecord(u"demo-record-album"_s, EvidenceKind::userConfirmed,
                              ContinuityRecord::State::snoozed, now - 518400, now + 86400, {u"demo-notes"_s},
                              u"小相册，等照片信息补齐"_s, u"把家里的旧照片整理成一本简短的相册。"_s,
                              u"章节已按年份排好，五张照片缺时间或地点，暂时没有写说明文字。"_s,
                              {u"每张照片只写一句话"_s, u"不猜测缺失的时间和地点"_s},
                              {u"向家人确认五张照片的信息"_s, u"回来继续编排说明文字"_s}));
    records.append(demoRecord(u"demo-record-travel"_s, EvidenceKind::userConfirmed,
                              ContinuityRecord::State::parked, now - 691200, std::nullopt, {u"demo-travel"_s},
                              u"杭州路线，先放一放"_s, u"安排一个不赶路的杭州周末。"_s,
                              u"两天路线已经有了初稿，最终出行时间尚未确定。"_s,
                              {u"一天只安排一个主要区域"_s, u"保留书店和散步的时间"_s},
                              {u"确定出行日期"_s, u"确认后再核对交通与预约信息"_s}));
    return records;
}

ContinuityRecord DemoFixtures::shown(ContinuityRecord record)
{
    if (!record.isDemo)
        return record;
    const LuneLocalization& localization = LuneLocalization::shared();
    for (QString* text : {&record.title, &record.goal, &record.lastProgress})
        *text = localization.display(*text);
    for (QStringList* texts : {&record.decisions, &record.pendingItems}) {
        for (QString& text : *texts)
            text = localization.display(text);
    }
    return record;
}

} // namespace ferrolune
