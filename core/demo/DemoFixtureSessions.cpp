#include "core/demo/DemoFixtures.h"
#include "core/localization/LuneL.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

AgentSession demoSession(const QString& id, const AgentProvider& provider, SessionPhase phase,
                         Instant updatedAt, const QString& title, const QString& projectName,
                         const QString& summary, const QString& nextStep)
{
    AgentSession session;
    session.id = id;
    session.title = LuneL(title);
    session.projectName = LuneL(projectName);
    session.provider = provider;
    session.phase = phase;
    session.summary = LuneL(summary);
    session.nextStep = LuneL(nextStep);
    session.updatedAt = updatedAt;
    session.evidence = EvidenceKind::agentReported;
    session.isDemo = true;
    return session;
}

PlanStep step(const QString& id, const QString& title, PlanStep::State state)
{
    return PlanStep{id, LuneL(title), state};
}

ConversationMessage message(const QString& id, ConversationMessage::Role role, Instant date,
                            const QString& text)
{
    return ConversationMessage{id, role, LuneL(text), date};
}

SessionArtifact artifact(const QString& id, const QString& name, const QString& detail)
{
    return SessionArtifact{id, LuneL(name), LuneL(detail)};
}

} // namespace

QList<AgentSession> DemoFixtures::sessions(Instant now)
{
    QList<AgentSession> sessions;
    {
        AgentSession session =
            demoSession(u"demo-video"_s, AgentProvider::claude, SessionPhase::waitingForUser, now - 1080,
                        u"第一期 AI 工具体验视频"_s, u"AI 创作日记"_s,
                        u"口播稿和镜头清单已整理好，开场保留了两个版本，等你选一个。"_s,
                        u"试听两个开场，确定用故事开头还是直接演示。"_s);
        session.steps.append(step(u"video-1"_s, u"整理体验素材"_s, PlanStep::State::done));
        session.steps.append(step(u"video-2"_s, u"完成口播稿与镜头清单"_s, PlanStep::State::done));
        session.steps.append(step(u"video-3"_s, u"确认视频开场"_s, PlanStep::State::running));
        session.steps.append(step(u"video-4"_s, u"录制与剪辑"_s, PlanStep::State::pending));
        session.messages.append(message(u"video-m1"_s, ConversationMessage::Role::user, now - 4080,
                                        u"这期想讲普通人怎样用 AI 少翻几个窗口，控制在两分钟以内。"_s));
        session.messages.append(message(
            u"video-m2"_s, ConversationMessage::Role::assistant, now - 1860,
            u"我把结构整理成：一次真实的卡顿体验 → 工具演示 → 最后提醒。口播稿约两分钟，镜头清单已经对应到每一段。"_s));
        session.messages.append(message(
            u"video-m3"_s, ConversationMessage::Role::assistant, now - 1080,
            u"开场有两个方向：\n\nA · 故事：昨天我开了六个 AI 对话，今天一个都没接上。\nB · 演示：这三个窗口正在帮我做事，但现在有两个在等我。\n\n你更想用哪一个？选定后可以进入录制。"_s));
        session.artifacts.append(artifact(u"video-a1"_s, u"第一期口播稿.md"_s, u"示例产物 · 两个开场版本"_s));
        session.artifacts.append(artifact(u"video-a2"_s, u"镜头清单.md"_s, u"示例产物 · 8 个镜头"_s));
        sessions.append(session);
    }
    {
        AgentSession session = demoSession(u"demo-article"_s, AgentProvider::codex, SessionPhase::running,
                                           now - 120, u"把工具体验整理成一篇文章"_s, u"AI 创作日记"_s,
                                           u"正在把三段使用记录整理成正文，已经完成结构和开头。"_s,
                                           u"正文整理结束后，核对具体体验是否准确。"_s);
        session.steps.append(step(u"article-1"_s, u"梳理文章结构"_s, PlanStep::State::done));
        session.steps.append(step(u"article-2"_s, u"补全三个体验场景"_s, PlanStep::State::running));
        session.steps.append(step(u"article-3"_s, u"检查语气与事实"_s, PlanStep::State::pending));
        session.messages.append(
            message(u"article-m1"_s, ConversationMessage::Role::user, now - 1380,
                    u"沿用视频里的真实体验，写一篇适合公众号的文章。不要把它写成软件说明书。"_s));
        session.messages.append(message(
            u"article-m2"_s, ConversationMessage::Role::assistant, now - 120,
            u"文章按‘我遇到的问题、一次实际合作、还不够顺手的地方’展开。开头已经完成，正在补充三段实际使用场景。"_s));
        session.artifacts.append(artifact(u"article-a1"_s, u"文章大纲.md"_s, u"示例产物 · 3 个段落方向"_s));
        sessions.append(session);
    }
    {
        AgentSession session = demoSession(u"demo-website"_s, AgentProvider::codex, SessionPhase::running,
                                           now - 240, u"个人作品集首页"_s, u"我的作品集"_s,
                                           u"首页布局已经完成，正在调整手机上的作品卡片和导航。"_s,
                                           u"查看手机尺寸下的效果，再决定是否发布。"_s);
        session.steps.append(step(u"website-1"_s, u"整理个人介绍与作品"_s, PlanStep::State::done));
        session.steps.append(step(u"website-2"_s, u"搭建桌面首页"_s, PlanStep::State::done));
        session.steps.append(step(u"website-3"_s, u"调整手机布局"_s, PlanStep::State::running));
        session.steps.append(step(u"website-4"_s, u"检查并发布"_s, PlanStep::State::pending));
        session.messages.append(message(u"website-m1"_s, ConversationMessage::Role::user, now - 2820,
                                        u"首页只放最好的四个项目，风格简单一点，让图片自己说话。"_s));
        session.messages.append(message(
            u"website-m2"_s, ConversationMessage::Role::assistant, now - 240,
            u"桌面版本已经排好。手机宽度下，导航改为折叠菜单，作品卡片逐张显示。现在正在检查较长标题的换行。"_s));
        session.artifacts.append(artifact(u"website-a1"_s, u"首页预览"_s, u"示例产物 · 尚未发布"_s));
        sessions.append(session);
    }
    {
        AgentSession session = demoSession(u"demo-travel"_s, AgentProvider::claude,
                                           SessionPhase::waitingForApproval, now - 2160, u"杭州周末两日游"_s,
                                           u"生活计划"_s, u"路线初稿已完成，读取你选中的行程附件需要批准。"_s,
                                           u"回到 Claude Code，确认是否允许读取选中的附件。"_s);
        session.steps.append(step(u"travel-1"_s, u"确定目的地与节奏"_s, PlanStep::State::done));
        session.steps.append(step(u"travel-2"_s, u"安排两天路线"_s, PlanStep::State::done));
        session.steps.append(step(u"travel-3"_s, u"核对行程附件"_s, PlanStep::State::running));
        session.messages.append(message(u"travel-m1"_s, ConversationMessage::Role::user, now - 5100,
                                        u"周六上午到杭州，周日晚上回。想逛书店、走一走，别排太满。"_s));
        session.messages.append(message(
            u"travel-m2"_s, ConversationMessage::Role::assistant, now - 2160,
            u"初稿是周六西湖周边，周日留给书店和街区。要与你选中的行程附件核对到达时间，当前正等待读取权限。批准后才能继续。"_s));
        session.artifacts.append(
            artifact(u"travel-a1"_s, u"周末路线草稿.md"_s, u"示例产物 · 到达时间待核对"_s));
        sessions.append(session);
    }
    {
        AgentSession session = demoSession(u"demo-study"_s, AgentProvider::claude, SessionPhase::turnEnded,
                                           now - 262800, u"一周英语口语练习计划"_s, u"每天学一点"_s,
                                           u"七天练习内容已整理完成，每天 15 分钟，等你实际试一次。"_s,
                                           u"做完第一天练习，记录哪里太难或太简单。"_s);
        session.steps.append(step(u"study-1"_s, u"确定练习目标"_s, PlanStep::State::done));
        session.steps.append(step(u"study-2"_s, u"整理七天练习内容"_s, PlanStep::State::done));
        session.steps.append(step(u"study-3"_s, u"试做第一天并调整"_s, PlanStep::State::pending));
        session.messages.append(message(u"study-m1"_s, ConversationMessage::Role::user, now - 264600,
                                        u"我每天能拿出十五分钟，先练旅游和日常聊天，不准备考试。"_s));
        session.messages.append(message(
            u"study-m2"_s, ConversationMessage::Role::assistant, now - 262800,
            u"七天练习卡已整理好：每天 3 分钟热身、8 分钟情景对话、4 分钟复述。第一天从自我介绍开始。你可以先试一天，再告诉我难度是否合适。"_s));
        session.artifacts.append(
            artifact(u"study-a1"_s, u"七天口语练习卡.md"_s, u"示例产物 · 计划已整理，练习未完成"_s));
        sessions.append(session);
    }
    {
        AgentSession session =
            demoSession(u"demo-notes"_s, AgentProvider::codex, SessionPhase::unknown, now - 518400,
                        u"给旧照片写一本小相册"_s, u"家里的小事"_s,
                        u"上次整理了相册章节，还有五张照片的时间和地点没有补齐。当前没有新的会话状态。"_s,
                        u"补充照片信息后，再回来继续写说明。"_s);
        session.steps.append(step(u"notes-1"_s, u"按年份整理章节"_s, PlanStep::State::done));
        session.steps.append(step(u"notes-2"_s, u"补充五张照片信息"_s, PlanStep::State::pending));
        session.steps.append(step(u"notes-3"_s, u"编排相册说明文字"_s, PlanStep::State::pending));
        session.messages.append(message(u"notes-m1"_s, ConversationMessage::Role::user, now - 520800,
                                        u"想把这几年家里的照片做成一本小相册，每张只写一句话。"_s));
        session.messages.append(message(
            u"notes-m2"_s, ConversationMessage::Role::assistant, now - 518400,
            u"已经按年份整理好章节。有五张照片还缺时间或地点，先保留空白，没有根据画面猜测。补上以后就能继续编排说明文字。"_s));
        session.artifacts.append(artifact(u"notes-a1"_s, u"相册章节.md"_s, u"示例产物 · 5 项信息待补充"_s));
        sessions.append(session);
    }
    return sessions;
}

} // namespace ferrolune
