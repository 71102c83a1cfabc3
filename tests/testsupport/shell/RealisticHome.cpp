#include "RealisticHome.h"

#include "core/continuity/WorkspaceArchive.h"
#include "core/sessions/common/LocalDirectoryFiles.h"
#include "core/storage/LocalWorkspaceRepository.h"
#include "core/tools/LuneLocalToolList.h"
#include "core/tools/LuneQuickAction.h"
#include "core/tools/LuneSavedView.h"
#include "testsupport/CodexCorpus.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QUuid>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <tuple>

namespace ferrolune::test {

using namespace Qt::StringLiterals;

namespace {

constexpr double hour = 3600;
constexpr double day = 24 * hour;

// A fixed id for `name`, the same on every run.
QString uuidOf(const QString& name)
{
    static const QUuid space(u"6f1d3c2a-58b4-4e7a-9a61-3d2f0c9b7e15"_s);
    return QUuid::createUuidV5(space, name).toString(QUuid::WithoutBraces);
}

struct Project
{
    QString folder;
    // Prompts of its conversations, newest first, and how long ago each was last written.
    QList<std::pair<QString, double>> conversations;
};

// The projects of the machine: English and Chinese names, titles past a row's width.
const QList<Project>& projects()
{
    static const QList<Project> all{
        {u"ferrolune-desktop"_s,
         {{u"Make every hook event, log read and pop-out window agree on one live phase"_s, 0.2 * hour},
          {u"Why does the list jump to its first row when the language switches?"_s, 5 * hour}}},
        {u"支付网关重构"_s,
         {{u"把支付网关的回调签名校验从 MD5 迁移到 HMAC-SHA256，并补齐所有渠道的对账脚本、回归测试用例和灰度发布方案"_s,
           1 * hour},
          {u"排查退款接口在高并发下偶发的重复入账问题，给出复现步骤、根因分析和修复后的压测报告"_s,
           26 * hour}}},
        {u"mobile-checkout-service"_s,
         {{u"Add idempotency keys to the checkout API and migrate the order table live"_s, 3 * hour},
          {u"Write integration tests for the wallet callbacks with recorded sandbox payloads"_s, 2 * day}}},
        {u"数据仓库迁移"_s,
         {{u"把旧的 Hive 离线报表全部迁移到新的湖仓一体平台，核对每张报表的口径、分区策略和调度依赖关系"_s,
           20 * day},
          {u"整理迁移过程中发现的字段口径差异清单，和财务、运营两边逐条确认后更新数据字典"_s, 22 * day},
          {u"Benchmark the nightly batch on the new warehouse against the old cluster"_s, 25 * day}}},
        {u"infra-terraform-modules"_s,
         {{u"Split the monolithic Terraform state into per-environment workspaces"_s, 8 * hour}}},
    };
    return all;
}

// The Codex threads' names and the projects they ran in.
const QList<std::pair<QString, int>> codexThreads{
    {u"把 Codex 的会话日志改成按字节上限增量读取，大文件也不整段载入内存"_s, 0},
    {u"Trim the token history cache when the seven-day window moves past midnight"_s, 2},
    {u"为对账脚本补上幂等键和重试上限"_s, 1}};

const QString hookedPrompt = u"Fix the flaky pop-out search test that only fails on the second run"_s;
const QString loosePrompt = u"导出的对话：梳理结算服务的重试策略和告警阈值"_s;
const QString exportedPrompt = u"Review the on-call runbook for the payment outage drill"_s;
const QString answer = u"先读一遍代码再动手。 I read the code first."_s;

// What a person asks after the first prompt of a long conversation.
const QStringList followUps{u"再跑一遍，看看第二次为什么失败"_s, u"Show me the diff before you commit"_s,
                            u"把超时从 5 秒调到 10 秒试试"_s, u"Now run the whole suite twice in a row"_s};

const QStringList& geminiSummaries()
{
    static const QStringList all{u"Explain the module graph of the monorepo and propose a split plan"_s,
                                 u"为新同事写一份本地开发环境搭建指南，覆盖证书、代理和数据库种子数据"_s};
    return all;
}

// The texts every record holds besides its title.
const QString recordGoal =
    u"在下周的评审前把方案定稿，确保每个渠道都有回滚路径。 Keep the rollout reversible for every channel."_s;
const QString recordProgress = u"已完成签名迁移的设计文档和两个渠道的联调；剩余渠道等对方提供沙箱。"_s;
const QStringList recordDecisions{u"统一使用 HMAC-SHA256，密钥按渠道轮换"_s,
                                  u"Keep the MD5 path behind a flag for two weeks"_s};
const QStringList recordPending{u"补齐银联渠道的对账脚本"_s, u"Write the rollback runbook"_s};
const QStringList recordTitles{
    u"支付网关签名迁移：回调校验、对账脚本和灰度发布方案的收尾工作"_s,
    u"Checkout idempotency rollout — follow up with the mobile team on the retry semantics"_s,
    u"数据仓库迁移的口径核对"_s,
    u"Draft the Terraform state split proposal and the import checklist for the platform team"_s,
};

struct Tool
{
    QString name;
    QString command;
    int folder;
};
const QList<Tool> quickActions{{u"运行全部单元测试"_s, u"ctest --preset dev --output-on-failure"_s, 0},
                               {u"Tail the checkout service logs"_s, u"journalctl --user -fu checkout"_s, 2},
                               {u"格式化并检查"_s, u"bash scripts/check-format"_s, 1}};
// Each workspace's name and its panes.
const QList<std::pair<QString, QList<Tool>>> workspaces{
    {u"桌面端开发：前端热更新与后端服务"_s,
     {{{}, u"npm run dev"_s, 0}, {{}, u"cargo watch -x run"_s, 0}, {{}, {}, 0}}},
    {u"Payment gateway: API, worker and reconciliation"_s,
     {{{}, u"make run-api"_s, 1}, {{}, u"make run-worker"_s, 1}}},
    {u"基础设施"_s, {{{}, u"terraform plan"_s, 4}, {{}, u"kubectl get pods -w"_s, 2}}},
};

void writeBytes(const QString& path, const QByteArray& bytes)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath())) << path.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A user's prompt and the agent's answer at `at`, as Claude Code and Qwen Code write them.
QByteArray jsonlLines(const QString& id, const QString& cwd, const QString& prompt, Instant at, int turns = 1)
{
    const auto line = [&](const char* type, int index, nlohmann::json message) {
        const QString stamp =
            QDateTime::fromMSecsSinceEpoch(qint64((unixFromInstant(at) + index) * 1000), Qt::UTC)
                .toString(Qt::ISODateWithMs);
        nlohmann::json made{
            {"type", type},
            {"sessionId", id.toStdString()},
            {"cwd", cwd.toStdString()},
            {"uuid", uuidOf(id + QString::number(index)).toStdString()},
            {"parentUuid", index == 0
                               ? nlohmann::json()
                               : nlohmann::json(uuidOf(id + QString::number(index - 1)).toStdString())},
            {"timestamp", stamp.toStdString()},
            {"message", std::move(message)}};
        return made.dump() + "\n";
    };
    std::string lines;
    for (int turn = 0; turn < turns; ++turn) {
        const QString asked = turn == 0 ? prompt : followUps.at(turn % followUps.size());
        lines += line("user", 2 * turn, {{"role", "user"}, {"content", asked.toStdString()}});
        lines +=
            line("assistant", 2 * turn + 1,
                 {{"role", "assistant"},
                  {"content", nlohmann::json::array({{{"type", "text"}, {"text", answer.toStdString()}}})}});
    }
    return QByteArray::fromStdString(lines);
}

} // namespace

RealisticHome::RealisticHome(QString home, QString dataDirectory, Instant now)
    : m_home(std::move(home)), m_data(std::move(dataDirectory)), m_now(now)
{
    // The data directory as the application makes it: the owner's alone.
    EXPECT_TRUE(QDir().mkpath(m_data));
    QFile::setPermissions(m_data, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    int conversation = 0;
    for (const Project& project : projects()) {
        EXPECT_TRUE(QDir().mkpath(m_home + u"/src/"_s + project.folder));
        for (const auto& [prompt, ageSeconds] : project.conversations) {
            const QString id = uuidOf(project.folder + prompt);
            // Claude Code holds most conversations; Qwen Code and Kimi Code some of each project.
            switch (conversation++ % 4) {
            case 0:
            case 3:
                writeJsonl(u".claude"_s, project.folder, id, prompt, ageSeconds, false);
                break;
            case 1:
                writeJsonl(u".qwen"_s, project.folder, id, prompt, ageSeconds, true);
                break;
            case 2:
                writeKimi(project.folder, id, prompt, ageSeconds);
                break;
            }
        }
    }
    // The conversation the hook events report on, in the first project.
    writeJsonl(u".claude"_s, projects().constFirst().folder, hookedSessionID(), hookedPrompt, 0.5 * hour,
               false, 8);
    writeGemini(uuidOf(u"gemini-1"_s), geminiSummaries().at(0), 4 * hour);
    writeGemini(uuidOf(u"gemini-2"_s), geminiSummaries().at(1), 30 * hour);
    CodexCorpus::generate((m_home + u"/.codex"_s).toStdString(), m_now, 400'000, 150'000, 160'000, 7);
    // A log a person exported by hand, outside every agent's folder.
    writeBytes(looseLog(), jsonlLines(uuidOf(u"loose"_s), projectFolder(2), loosePrompt, m_now - 6 * hour));
    writeBytes(exportedLog(),
               jsonlLines(uuidOf(u"exported"_s), projectFolder(4), exportedPrompt, m_now - 9 * hour));
    writeRecords();
    writeTools();
}

QList<AgentProvider> RealisticHome::directoryAgents()
{
    return {AgentProvider::claude, AgentProvider::qwenCode, AgentProvider::kimiCode,
            AgentProvider::geminiCLI};
}

QString RealisticHome::idleProject()
{
    return projects().at(3).folder;
}

QString RealisticHome::hookedSessionID()
{
    return uuidOf(u"hooked"_s);
}

QString RealisticHome::qwenSessionID()
{
    // The first project's second conversation, which Qwen Code holds.
    return uuidOf(projects().constFirst().folder + projects().constFirst().conversations.at(1).first);
}

QStringList RealisticHome::codexTitles()
{
    QStringList titles;
    for (const auto& [title, project] : codexThreads)
        titles << title;
    return titles;
}

nlohmann::json RealisticHome::codexAnswers() const
{
    // The newest rollouts of the corpus, as the threads' logs.
    QStringList rollouts;
    QDirIterator files(m_home + u"/.codex/sessions"_s, {u"rollout-*.jsonl"_s}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext())
        rollouts << files.next();
    std::sort(rollouts.begin(), rollouts.end(), [](const QString& one, const QString& other) {
        return QFileInfo(one).fileName() > QFileInfo(other).fileName();
    });
    nlohmann::json threads = nlohmann::json::array();
    for (qsizetype index = 0; index < codexThreads.size() && index < rollouts.size(); ++index) {
        const QString& rollout = rollouts.at(index);
        const QString id = rollout.section(u'/', -1).chopped(6).right(36);
        threads.push_back({{"id", id.toStdString()},
                           {"updatedAt", unixFromInstant(m_now) - 600.0 * double(index + 1)},
                           {"name", codexThreads.at(index).first.toStdString()},
                           {"preview", codexThreads.at(index).first.toStdString()},
                           {"cwd", projectFolder(codexThreads.at(index).second).toStdString()},
                           {"path", rollout.toStdString()}});
    }
    nlohmann::json turns = nlohmann::json::array();
    for (int turn = 0; turn < 4; ++turn)
        turns.push_back({{"id", "turn-" + std::to_string(4 - turn)},
                         {"completedAt", unixFromInstant(m_now) - 600.0 * turn},
                         {"items",
                          {{{"type", "userMessage"},
                            {"id", "u"},
                            {"content", {{{"type", "text"}, {"text", followUps.at(turn).toStdString()}}}}},
                           {{"type", "agentMessage"}, {"id", "a"}, {"text", answer.toStdString()}}}}});
    nlohmann::json answers;
    answers["account/read"] = nlohmann::json::array(
        {{{"result", {{"account", {{"type", "chatgpt"}, {"email", "someone@example.com"}}}}}}});
    answers["thread/list"] = nlohmann::json::array({{{"result", {{"data", threads}}}}});
    answers["account/rateLimits/read"] = nlohmann::json::array(
        {{{"result",
           {{"rateLimits",
             {{"primary", {{"usedPercent", 42}, {"windowDurationMins", 300}}},
              {"secondary", {{"usedPercent", 17}, {"windowDurationMins", 10080}}}}}}}}});
    answers["thread/read"] =
        nlohmann::json::array({{{"result", {{"thread", {{"updatedAt", unixFromInstant(m_now) - 600.0}}}}}}});
    answers["thread/turns/list"] = nlohmann::json::array({{{"result", {{"data", turns}}}}});
    return answers;
}

QString RealisticHome::hookedSessionLog() const
{
    return m_home + u"/.claude/projects/-"_s + QString(projectFolder(0)).mid(1).replace(u'/', u'-') + u'/' +
           hookedSessionID() + u".jsonl"_s;
}

QString RealisticHome::looseLog() const
{
    return m_home + u"/Downloads/settlement-retry-export.jsonl"_s;
}

QString RealisticHome::exportedLog() const
{
    return m_home + u"/Downloads/on-call-review.jsonl"_s;
}

QString RealisticHome::projectFolder(int index) const
{
    return m_home + u"/src/"_s + projects().at(index).folder;
}

int RealisticHome::sessionCount()
{
    int count = 3; // the hooked one and Gemini's two
    for (const Project& project : projects())
        count += int(project.conversations.size());
    return count;
}

void RealisticHome::writeJsonl(const QString& root, const QString& project, const QString& id,
                               const QString& prompt, double ageSeconds, bool chats, int turns) const
{
    const QString cwd = m_home + u"/src/"_s + project;
    const QString folder = m_home + u'/' + root + u"/projects/-"_s + QString(cwd).mid(1).replace(u'/', u'-') +
                           (chats ? u"/chats"_s : u""_s);
    const QString path = folder + u'/' + id + u".jsonl"_s;
    writeBytes(path, jsonlLines(id, cwd, prompt, m_now - ageSeconds, turns));
    age(path, ageSeconds);
}

void RealisticHome::writeGemini(const QString& id, const QString& summary, double ageSeconds) const
{
    const QString path = m_home + u"/.gemini/tmp/9f86d081884c7d65/chats/session-"_s + id.left(8) + u".json"_s;
    const nlohmann::json chat{{"sessionId", id.toStdString()},
                              {"projectHash", "9f86d081884c7d65"},
                              {"summary", summary.toStdString()}};
    writeBytes(path, QByteArray::fromStdString(chat.dump()));
    age(path, ageSeconds);
}

void RealisticHome::writeKimi(const QString& project, const QString& id, const QString& title,
                              double ageSeconds) const
{
    const QString cwd = m_home + u"/src/"_s + project;
    // Kimi Code files a work directory's sessions under the MD5 of its path.
    const QString bucket =
        QString::fromLatin1(QCryptographicHash::hash(cwd.toUtf8(), QCryptographicHash::Md5).toHex());
    const QString directory = m_home + u"/.kimi/sessions/"_s + bucket + u'/' + id;
    writeBytes(directory + u"/state.json"_s,
               QByteArray::fromStdString(nlohmann::json{{"title", title.toStdString()}}.dump()));
    writeBytes(directory + u"/wire.jsonl"_s, "{}\n");
    age(directory + u"/state.json"_s, ageSeconds);
    age(directory + u"/wire.jsonl"_s, ageSeconds);
    // Every work directory Kimi Code knows, rewritten as each is added.
    nlohmann::json known = nlohmann::json::array();
    for (const Project& each : projects())
        known.push_back({{"path", (m_home + u"/src/"_s + each.folder).toStdString()}});
    writeBytes(m_home + u"/.kimi/kimi.json"_s,
               QByteArray::fromStdString(nlohmann::json{{"work_dirs", known}}.dump()));
}

void RealisticHome::writeRecords() const
{
    const auto record = [this](const QString& title, ContinuityRecord::State state,
                               std::optional<double> remindIn) {
        ContinuityRecord made;
        made.id = uuidOf(title);
        made.title = title;
        made.goal = recordGoal;
        made.lastProgress = recordProgress;
        made.decisions = recordDecisions;
        made.pendingItems = recordPending;
        made.sourceSessionIDs = {LocalDirectoryFiles::identifier(
            AgentProvider::claude,
            m_home + u"/.claude/projects/-"_s + QString(projectFolder(1)).mid(1).replace(u'/', u'-') + u'/' +
                uuidOf(projects().at(1).folder + projects().at(1).conversations.at(1).first) + u".jsonl"_s)};
        made.state = state;
        made.savedAt = m_now - 3 * day;
        made.lastProgressAt = m_now - 2 * day;
        if (remindIn)
            made.remindAt = m_now + *remindIn;
        return made;
    };
    WorkspaceArchive archive;
    // A reminder ahead, one due since two hours, one parked, one without a reminder.
    archive.records = {
        record(recordTitles.at(0), ContinuityRecord::State::snoozed, 2 * day),
        record(recordTitles.at(1), ContinuityRecord::State::active, -2 * hour),
        record(recordTitles.at(2), ContinuityRecord::State::parked, std::nullopt),
        record(recordTitles.at(3), ContinuityRecord::State::active, std::nullopt),
    };
    LocalWorkspaceRepository(QDir(m_data).filePath(u"workspace.json"_s)).save(archive);
}

void RealisticHome::writeTools() const
{
    LuneLocalToolList<LuneQuickAction> actions(QDir(m_data).filePath(u"quick-actions.json"_s));
    ASSERT_EQ(actions.reload(), std::nullopt);
    for (const Tool& action : quickActions) {
        const LuneQuickAction saved{QUuid::fromString(uuidOf(action.name)), action.name, action.command,
                                    projectFolder(action.folder), std::nullopt};
        ASSERT_EQ(actions.save(saved, {}), std::nullopt);
    }
    LuneLocalToolList<LuneSavedView> views(QDir(m_data).filePath(u"saved-views.json"_s));
    ASSERT_EQ(views.reload(), std::nullopt);
    for (const auto& [name, panes] : workspaces) {
        LuneSavedView view{QUuid::fromString(uuidOf(name)), name, {}, std::nullopt};
        for (const Tool& pane : panes)
            view.panes.append({QUuid::fromString(uuidOf(name + QString::number(view.panes.size()))),
                               projectFolder(pane.folder), pane.command});
        ASSERT_EQ(views.save(view, {}), std::nullopt);
    }
}

QSet<QString> RealisticHome::texts()
{
    QSet<QString> all{hookedPrompt, loosePrompt, exportedPrompt, answer, recordGoal, recordProgress};
    for (const Project& project : projects()) {
        all << project.folder;
        for (const auto& conversation : project.conversations)
            all << conversation.first;
    }
    for (const QStringList* list :
         {&followUps, &geminiSummaries(), &recordDecisions, &recordPending, &recordTitles})
        all.unite(QSet<QString>(list->cbegin(), list->cend()));
    for (const Tool& action : quickActions)
        all << action.name << action.command;
    for (const QString& title : codexTitles())
        all << title;
    for (const auto& [name, panes] : workspaces) {
        all << name;
        for (const Tool& pane : panes)
            all << pane.command;
    }
    all.remove(QString());
    return all;
}

void RealisticHome::age(const QString& path, double seconds) const
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const auto when = qint64(unixFromInstant(m_now - seconds) * 1000);
    ASSERT_TRUE(file.setFileTime(QDateTime::fromMSecsSinceEpoch(when), QFileDevice::FileModificationTime));
}

} // namespace ferrolune::test
