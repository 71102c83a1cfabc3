/*
 * Defines the table of known agents and the lookups on it. catalog() builds the rows once, all()
 * owns them, and the other AgentCatalog functions read them through it, handing out pointers,
 * references or copies. Since find() and hooked() remember positions and addresses in that one
 * list, it must stay unchanged once built. The label() functions at the end are separate from the
 * table: they turn three enum types into interface texts through LuneL.
 */
#include "core/model/AgentCatalog.h"

#include "core/localization/LuneL.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

// The capability text of an agent Ferrolune cannot connect to.
const char16_t* const importOnly = u"暂未适配自动连接 · 可导入记录";

// The platform packages npm installs beside `prefix` on Linux (glibc and musl builds).
QStringList linuxBuilds(const QString& prefix, bool baseline)
{
    // Two architectures, each with a plain and a musl name. The prefix is used as given, so a
    // scoped package keeps its scope: "@opencode/cli" gives "@opencode/cli-linux-x64" first and
    // "@opencode/cli-linux-x64-musl" third.
    QStringList names{prefix + u"-linux-x64"_s, prefix + u"-linux-arm64"_s, prefix + u"-linux-x64-musl"_s,
                      prefix + u"-linux-arm64-musl"_s};
    // Baseline builds are named for x64 only, so the list grows from four names to six, not eight.
    // The claude row asks for four, both opencode packages for six.
    if (baseline)
        names << prefix + u"-linux-x64-baseline"_s << prefix + u"-linux-x64-baseline-musl"_s;
    return names;
}

// One row per agent, in the connections page's order; AgentProvider's order and names and the
// session-directory agents are derived from it. Built from ids rather than AgentProvider's
// members, which may not be initialized yet when another file's static asks first.
QList<AgentDescriptor> catalog()
{
    using enum AgentRegion;
    using enum AgentKind;
    using enum ConversationImportFormat;
    using Reader = AgentDescriptor::Reader;
    using SessionFamily = AgentDescriptor::SessionFamily;
    using Quota = AgentDescriptor::Quota;
    using LiveStatus = AgentDescriptor::LiveStatus;
    using Card = AgentDescriptor::Card;
    using Opening = AgentDescriptor::Opening;
    using SourceApplication = AgentDescriptor::SourceApplication;
    using HookEntry = AgentHookSupport::Entry;
    using HookEvidence = AgentHookSupport::NotificationEvidence;
    // The import formats of every row except codex and claude, which list their own because each
    // adds a JSONL format. The lambda below captures this list by reference, which holds because
    // it is called only inside this function.
    const QList<ConversationImportFormat> portable{portableJSON};
    // An agent that is only offered for import.
    const auto offered = [&](const char16_t* id, const char16_t* name, int order, AgentRegion region,
                             AgentKind kind, QStringList desktopIds = {},
                             const char16_t* capability = importOnly) {
        // Sets only what an import-only agent has. Reader, hook, quota and data roots are left at
        // the descriptor's defaults, so an agent that gains one of them needs a full row in the
        // table or a later assignment, as for doubaoWork. Designated initializers must follow the
        // declaration order of the members, here and in the table, so a new member goes in at its
        // declared place. The id, name and capability must be zero-terminated, because fromUtf16()
        // is given no length.
        return AgentDescriptor{.provider = AgentProvider(QString::fromUtf16(id)),
                               .displayName = QString::fromUtf16(name),
                               .order = order,
                               .region = region,
                               .kind = kind,
                               .importFormats = portable,
                               .capability = QString::fromUtf16(capability),
                               .versionSources = {.desktopIds = std::move(desktopIds)}};
    };
    // Built ahead of the table because this agent needs members that offered() does not set. The
    // empty desktop id list is spelled out only to reach the last parameter, where its own
    // capability text replaces importOnly.
    AgentDescriptor doubaoWork = offered(u"doubao-work", u"豆包工作", 15, domestic, chat, {},
                                         u"安装识别与打开 · 实时状态／剩余额度暂未接入");
    doubaoWork.card = Card::applicationEntry;
    doubaoWork.sourceApplication = SourceApplication::doubaoWork;
    // One unbroken string: the Chinese name, then the id without and with its hyphen.
    doubaoWork.searchAlias = u"豆包工作doubaoworkdoubao-work"_s;
    // A row's position here is not its `order`: workbuddy has 5 but stands before codebuddy with
    // 4, and deepseek-harness has 12 but stands before cursor with 8. The `order` values run from
    // 0 to 21 with no gap or repeat, and `directoryOrder` runs from 0 to 8 over the rows whose
    // reader is sessionDirectory, so a new agent takes an unused number in each that applies. The
    // two rows with the accountUsage quota also carry a capability and an explanation for use
    // without the quota; keep both pairs in step when rewording one.
    return {
        {.provider = AgentProvider(u"codex"_s),
         .displayName = u"Codex"_s,
         .order = 0,
         .region = international,
         .kind = developer,
         .importFormats = {portableJSON, codexJSONL},
         .reader = Reader::codex,
         .dataRoots = {.defaults = {u".codex"_s}},
         .capability = u"对话目录 · 运行状态 · 账户额度"_s,
         .cardFeatures = {u"对话目录"_s, u"活动状态"_s, u"账户用量"_s, u"按需正文"_s, u"打开应用"_s},
         .versionSources = {.codexResolver = true},
         .quota = Quota::codexAccount,
         .liveStatus = LiveStatus::reader,
         .opening = Opening::codexApplication},
        {.provider = AgentProvider(u"claude"_s),
         .displayName = u"Claude Code"_s,
         .order = 1,
         .region = international,
         .kind = developer,
         .importFormats = {portableJSON, claudeJSONL},
         .reader = Reader::sessionDirectory,
         .sessionFamily = SessionFamily::jsonl,
         .directoryOrder = 0,
         .dataRoots = {.overrideVariables = {u"CLAUDE_CONFIG_DIR"_s}, .defaults = {u".claude"_s}},
         .capability = u"对话目录 · 可选官方事件与条件额度"_s,
         .versionSources = {.commands = {u"claude"_s},
                            .packages = {{u"@anthropic-ai/claude-code"_s,
                                          linuxBuilds(u"@anthropic-ai/claude-code"_s, false)}},
                            .nativeVersionsDirectory = u".local/share/claude/versions"_s},
         .hook = AgentHookProvider::claude,
         .hookSupport =
             {.directory = ".claude",
              .directoryVariable = "CLAUDE_CONFIG_DIR",
              .configurationFile = "settings.json",
              .timeout = 0,
              .notificationMatcher = true,
              .managedFiles = {"etc/claude-code/managed-settings.json"},
              .evidence = HookEvidence::running,
              .capability =
                  u"通过 Claude Code 官方事件显示会话状态。是否可用以实际收到的事件为准，历史对话目录仍单独连接。"_s},
         .quota = Quota::officialHook,
         .explanation =
             u"只读 Claude Code CLI 的历史会话目录。下方可另行授权官方事件与条件额度；Claude 桌面与网页不在此范围。"_s},
        {.provider = AgentProvider(u"kimi-code"_s),
         .displayName = u"Kimi Code"_s,
         .order = 2,
         .region = domestic,
         .kind = developer,
         .importFormats = portable,
         .reader = Reader::sessionDirectory,
         .sessionFamily = SessionFamily::kimi,
         .directoryOrder = 1,
         .dataRoots = {.overrideVariables = {u"KIMI_CODE_HOME"_s, u"KIMI_SHARE_DIR"_s},
                       .defaults = {u".kimi"_s, u".kimi-code"_s}},
         .capability = u"对话目录 · 订阅额度 · 可选轮次开始与中断事件"_s,
         .versionSources = {.commands = {u"kimi"_s},
                            .commandDirectories = {u".kimi-code/bin"_s},
                            .packages = {{u"@moonshot-ai/kimi-code"_s, {}}}},
         .hook = AgentHookProvider::kimi,
         .hookSupport =
             {.directory = ".kimi-code",
              .directoryVariable = "KIMI_CODE_HOME",
              .configurationFile = "config.toml",
              .entry = HookEntry::toml,
              .evidence = HookEvidence::running,
              .capability =
                  u"适用于 Kimi Code 2 的观察事件，可显示明确的轮次开始和中断。未接入会阻塞的 Stop，因此不提供成功完成提醒；订阅额度仍使用独立来源。复杂 TOML 配置会保留并拒绝自动修改。"_s},
         .quota = Quota::accountUsage,
         .quotaFollowsDirectory = true,
         .opening = Opening::kimiCodeConsole,
         .explanation =
             u"读取 Kimi Code CLI 的本地会话目录，以及已有登录的订阅额度。Kimi 桌面是独立来源；登录过期请先在 Kimi Code 重新登录。"_s,
         .capabilityWithoutQuota = u"对话目录 · 可选轮次开始与中断事件"_s,
         .explanationWithoutQuota =
             u"读取 Kimi Code CLI 的本地会话目录。这个版本不读取订阅额度；Kimi 桌面是独立来源。"_s},
        {.provider = AgentProvider(u"qwen-code"_s),
         .displayName = u"Qwen Code"_s,
         .order = 3,
         .region = domestic,
         .kind = developer,
         .importFormats = portable,
         .reader = Reader::sessionDirectory,
         .sessionFamily = SessionFamily::jsonl,
         .directoryOrder = 2,
         .dataRoots = {.overrideVariables = {u"QWEN_RUNTIME_DIR"_s, u"QWEN_HOME"_s},
                       .defaults = {u".qwen"_s}},
         .capability = u"对话目录 · 可选官方轮次事件 · 无额度"_s,
         .versionSources = {.commands = {u"qwen"_s}, .packages = {{u"@qwen-code/qwen-code"_s, {}}}},
         .hook = AgentHookProvider::qwen,
         .hookSupport =
             {.directory = ".qwen",
              .directoryVariable = "QWEN_HOME",
              .configurationFile = "settings.json",
              .async = false,
              .notificationMatcher = true,
              .managedFiles = {"etc/qwen-code/settings.json"},
              .managedVariable = "QWEN_CODE_SYSTEM_SETTINGS_PATH",
              .evidence = HookEvidence::running,
              .capability =
                  u"通过 Qwen Code 官方事件观察会话状态；每次本机采集最多等待 2 秒，只有带轮次标识的完整事件才用于提醒。历史目录单独连接，不提供账户额度。"_s}},
        {.provider = AgentProvider(u"workbuddy"_s),
         .displayName = u"WorkBuddy"_s,
         .order = 5,
         .region = domestic,
         .kind = chat,
         .importFormats = portable,
         .reader = Reader::workBuddy,
         .dataRoots = {.defaults = {u".workbuddy"_s}},
         .capability = u"对话目录 · 运行状态 · 积分余额"_s,
         .cardFeatures = {u"对话目录"_s, u"活动状态"_s, u"积分余额"_s, u"手动刷新"_s, u"打开应用"_s},
         .quota = Quota::accountUsage,
         .liveStatus = LiveStatus::reader,
         .opening = Opening::workBuddyApplication,
         .sourceApplication = SourceApplication::workBuddy,
         .explanation = u"只读对话目录、活动状态和账户积分余额。WorkBuddy 运行时自动更新任务；不读取正文。"_s,
         .capabilityWithoutQuota = u"对话目录 · 运行状态"_s,
         .explanationWithoutQuota =
             u"只读对话目录和活动状态；这个版本不读取积分余额。WorkBuddy 运行时自动更新任务；不读取正文。"_s,
         .searchAlias = u"工作伙伴腾讯workbuddy"_s},
        {.provider = AgentProvider(u"codebuddy"_s),
         .displayName = u"CodeBuddy"_s,
         .order = 4,
         .region = domestic,
         .kind = developer,
         .importFormats = portable,
         .reader = Reader::sessionDirectory,
         .sessionFamily = SessionFamily::jsonl,
         .directoryOrder = 5,
         .dataRoots = {.overrideVariables = {u"CODEBUDDY_CONFIG_DIR"_s}, .defaults = {u".codebuddy"_s}},
         .capability = u"对话目录 · 可选官方等待与结束事件 · 无开始状态或额度"_s,
         .versionSources = {.desktopIds = {u"codebuddy"_s},
                            .commands = {u"codebuddy"_s, u"cbc"_s, u"codebuddy-code"_s},
                            .packages = {{u"@tencent-ai/codebuddy-code"_s, {}}}},
         .hook = AgentHookProvider::codebuddy,
         .hookSupport =
             {.directory = ".codebuddy",
              .directoryVariable = "CODEBUDDY_CONFIG_DIR",
              .configurationFile = "settings.json",
              .notificationMatcher = true,
              .enableWarning = "CodeBuddy 2.164.0 only. Review external changes in CodeBuddy /hooks before "
                               "using them. Other versions do not produce verified observations.",
              .evidence = HookEvidence::sessionAndTurn,
              .everyEventOpensTurn = true,
              .capability =
                  u"适用于 CodeBuddy CLI 2.164.0。后台观察等待和明确的回合结束；续写恢复不算完成。当前不读取回合开始，不显示运行中或账户额度。配置后还需在 CodeBuddy 的 /hooks 中审核。"_s}},
        offered(u"trae", u"TRAE", 6, domestic, developer, {u"trae"_s}),
        {.provider = AgentProvider(u"qoder"_s),
         .displayName = u"Qoder"_s,
         .order = 7,
         .region = domestic,
         .kind = developer,
         .importFormats = portable,
         .reader = Reader::sessionDirectory,
         .sessionFamily = SessionFamily::jsonl,
         .directoryOrder = 6,
         .dataRoots = {.overrideVariables = {u"QODER_CONFIG_DIR"_s},
                       .defaults = {u".qoder"_s, u".qodercn"_s}},
         .capability = u"对话目录 · 可选官方会话事件 · 无逐轮提醒或额度"_s,
         .versionSources = {.desktopIds = {u"qoder"_s},
                            .commands = {u"qoder"_s, u"qodercli"_s},
                            .packages = {{u"@qoder-ai/qodercli"_s, {}}}},
         .hook = AgentHookProvider::qoder,
         .hookSupport =
             {.directory = ".qoder",
              .configurationFile = "settings.json",
              .capability =
                  u"通过 Qoder CLI 后台事件观察会话出现、结束信号和退出。当前契约缺少轮次标识，不推测逐轮状态，也不发送完成提醒。"_s}},
        {.provider = AgentProvider(u"deepseek-harness"_s),
         .displayName = u"DeepSeek Harness"_s,
         .order = 12,
         .region = domestic,
         .kind = developer,
         .importFormats = portable,
         .reader = Reader::sessionDirectory,
         .sessionFamily = SessionFamily::deepSeekHarness,
         .directoryOrder = 8,
         .dataRoots = {.overrideVariables = {u"DSH_HOME"_s}, .trimsOverride = true, .defaults = {u".dsh"_s}},
         .capability = u"本机对话目录 · 可选本机运行状态与手动余额"_s,
         .versionSources = {.commands = {u"dsh"_s},
                            .packages = {{u"@deepseek-ai/dsh"_s, {}}},
                            .requiredPackage = u"@deepseek-ai/dsh"_s},
         .quota = Quota::harnessBalance,
         .liveStatus = LiveStatus::harnessService,
         .card = Card::harness,
         .sourceApplication = SourceApplication::harnessWeb},
        {.provider = AgentProvider(u"cursor"_s),
         .displayName = u"Cursor"_s,
         .order = 8,
         .region = international,
         .kind = developer,
         .importFormats = portable,
         .reader = Reader::sessionDirectory,
         .sessionFamily = SessionFamily::cursor,
         .directoryOrder = 7,
         .dataRoots = {.baseVariable = u"XDG_CONFIG_HOME"_s,
                       .defaultBase = u".config"_s,
                       .defaults = {u"Cursor/User/globalStorage"_s}},
         .capability = u"本机对话目录 · 可选官方会话事件 · 无额度"_s,
         .versionSources = {.desktopIds = {u"cursor"_s}},
         .hook = AgentHookProvider::cursor,
         .hookSupport =
             {.directory = ".cursor",
              .configurationFile = "hooks.json",
              .entry = HookEntry::flat,
              .managedFiles = {"etc/cursor/hooks.json"},
              .evidence = HookEvidence::conversationAndTurn,
              .everyEventOpensTurn = true,
              .capability =
                  u"通过 Cursor 官方事件显示会话状态和结束提醒；不检测每一轮开始，也不提供个人额度。历史对话目录仍单独连接。"_s},
         .explanation =
             u"只读 Cursor 本地数据库中的会话目录，不读取消息正文。数据结构不同的版本会提示暂不兼容，并保留已有记录。"_s},
        offered(u"windsurf", u"Windsurf", 9, international, developer, {u"windsurf"_s}),
        {.provider = AgentProvider(u"gemini-cli"_s),
         .displayName = u"Gemini CLI"_s,
         .order = 10,
         .region = international,
         .kind = developer,
         .importFormats = portable,
         .reader = Reader::sessionDirectory,
         .sessionFamily = SessionFamily::gemini,
         .directoryOrder = 3,
         .dataRoots = {.baseVariable = u"GEMINI_CLI_HOME"_s,
                       .defaults = {u".gemini"_s, u".cache/.gemini"_s},
                       .sandboxUsesLastRoot = true},
         .capability = u"本地 CLI 对话目录 · 暂无运行状态和额度"_s,
         .versionSources = {.commands = {u"gemini"_s}, .packages = {{u"@google/gemini-cli"_s, {}}}},
         .explanation =
             u"自动读取 {0} 的本地 CLI 会话目录，只保存标题、项目和更新时间。桌面版、插件和云端会话可能使用不同格式；运行状态与额度暂不可用。"_s},
        {.provider = AgentProvider(u"opencode"_s),
         .displayName = u"OpenCode"_s,
         .order = 11,
         .region = international,
         .kind = developer,
         .importFormats = portable,
         .reader = Reader::sessionDirectory,
         .sessionFamily = SessionFamily::openCode,
         .directoryOrder = 4,
         .dataRoots = {.baseVariable = u"XDG_DATA_HOME"_s,
                       .defaultBase = u".local/share"_s,
                       .defaults = {u"opencode"_s},
                       .databaseVariable = u"OPENCODE_DB"_s},
         .capability = u"对话目录 · 可选官方本机服务状态 · 无额度"_s,
         .versionSources = {.commands = {u"opencode"_s, u"opencode2"_s},
                            .commandDirectories = {u".opencode/bin"_s},
                            .packages = {{u"opencode-ai"_s, linuxBuilds(u"opencode"_s, true)},
                                         {u"@opencode/cli"_s, linuxBuilds(u"@opencode/cli"_s, true)}}},
         .liveStatus = LiveStatus::openCodeServer},
        offered(u"antigravity", u"Google Antigravity", 13, international, developer, {u"antigravity"_s}),
        offered(u"doubao", u"豆包", 14, domestic, chat),
        doubaoWork,
        offered(u"kimi", u"Kimi", 16, domestic, chat),
        offered(u"deepseek", u"DeepSeek", 17, domestic, chat),
        offered(u"qianwen", u"千问", 18, domestic, chat),
        offered(u"yuanbao", u"元宝", 19, domestic, chat),
        offered(u"chatgpt", u"ChatGPT", 20, international, chat),
        offered(u"gemini", u"Gemini", 21, international, chat),
    };
}

} // namespace

// The one place where catalog() is called. Callers get a reference to the shared list, and
// pointers to its rows stay good for as long as the list lives, which find(), inOrder() and
// hooked() rely on.
const QList<AgentDescriptor>& AgentCatalog::all()
{
    // Built on the first call, and only once even when several threads ask together, so a static
    // in another file can use it during start-up. Being const also keeps the QList from detaching,
    // which would move the rows away from pointers already taken.
    static const QList<AgentDescriptor> descriptors = catalog();
    return descriptors;
}

// Lists the providers that have a place in one of the table's orders, lowest number first. The
// caller names the order by a member pointer, so one function serves them all. By `order` the
// result starts codex, claude, kimi-code, qwen-code, codebuddy. By `directoryOrder` the rows that
// set it come out as claude, kimi-code, qwen-code, gemini-cli, opencode, codebuddy, qoder, cursor,
// deepseek-harness.
QList<AgentProvider> AgentCatalog::inOrder(int AgentDescriptor::*place)
{
    // Pointers into all(), so that sorting swaps addresses instead of whole descriptors with their
    // strings and lists.
    QList<const AgentDescriptor*> placed;
    for (const AgentDescriptor& descriptor : all()) {
        // A negative number leaves the row out of this order. Zero is a real place, the one codex
        // has in `order`, so the test must include it.
        if (descriptor.*place >= 0)
            placed.append(&descriptor);
    }
    // The empty braces choose the default ascending comparison, and `place` is the projection that
    // reads the number through each pointer. Rows with equal numbers would keep their table order.
    std::ranges::stable_sort(placed, {}, place);
    QList<AgentProvider> providers;
    // as_const keeps the loop from detaching the list, which a range-for over a non-const Qt
    // container may do.
    for (const AgentDescriptor* descriptor : std::as_const(placed))
        providers.append(descriptor->provider);
    return providers;
}

// Finds a row through a hash from provider to table position. The result is null for a provider
// the table does not hold, so callers must test it, as descriptor() does. Otherwise it points into
// the shared list: it is not the caller's to delete.
const AgentDescriptor* AgentCatalog::find(const AgentProvider& provider)
{
    // Filled once, on the first lookup. The lambda calls all() itself, so the table is complete
    // before the index is built from it, whichever function is called first.
    static const QHash<AgentProvider, qsizetype> indices = [] {
        QHash<AgentProvider, qsizetype> result;
        // Provider ids must differ between rows: insert() replaces an earlier entry, so with a
        // repeated id only the later row could be found here, while inOrder() would still list
        // both.
        for (qsizetype index = 0; index < all().size(); ++index)
            result.insert(all().at(index).provider, index);
        return result;
    }();
    const auto found = indices.constFind(provider);
    return found == indices.cend() ? nullptr : &all().at(*found);
}

// Answers for any provider, known or not, which is why it returns a copy: the descriptor of an
// unknown provider is made on the spot and has no row to refer to. Use find() where it matters
// whether the agent is in the table.
AgentDescriptor AgentCatalog::descriptor(const AgentProvider& provider)
{
    if (const AgentDescriptor* known = find(provider))
        return *known;
    // Members not set below keep the descriptor's defaults. The provider is carried over so that
    // the result still says whom it describes, and the capability reads the same as for the agents
    // offered only for import.
    AgentDescriptor unknown;
    unknown.provider = provider;
    unknown.capability = QString::fromUtf16(importOnly);
    return unknown;
}

// Maps a hook provider to its row in constant time. The array is indexed by the enum's numeric
// value, so the cases must count up from 0 without gaps; at() throws std::out_of_range for a value
// past the end.
const AgentDescriptor& AgentCatalog::hooked(AgentHookProvider provider)
{
    static const auto byProvider = [] {
        // The size comes from the enum's own case list at compile time, so a new case widens the
        // array by itself. The braces start each slot as null until a row claims it.
        std::array<const AgentDescriptor*, allCases<AgentHookProvider>().size()> result{};
        for (const AgentDescriptor& descriptor : all()) {
            // Rows without a hook are skipped. Of the table, claude, kimi-code, qwen-code,
            // codebuddy, qoder and cursor fill a slot. A hook provider belongs on one row only,
            // since a second row would overwrite the slot of the first.
            if (descriptor.hook)
                result.at(static_cast<std::size_t>(*descriptor.hook)) = &descriptor;
        }
        return result;
    }();
    // Dereferenced without a test, so the precondition is that a row names this provider. Add the
    // table row together with a new AgentHookProvider case.
    return *byProvider.at(static_cast<std::size_t>(provider));
}

// Whatever is not domestic gets the overseas label, so a third region would need a branch of its
// own. The text is asked from LuneL on every call and not kept in a static, so no label from an
// earlier language is held here.
QString label(AgentRegion region)
{
    return region == AgentRegion::domestic ? LuneL(u"国内"_s) : LuneL(u"海外"_s);
}

// Works like the region label: developer has its own text, and the other kind is called a chat
// assistant.
QString label(AgentKind kind)
{
    return kind == AgentKind::developer ? LuneL(u"开发 Agent"_s) : LuneL(u"对话助手"_s);
}

QString label(ConversationImportFormat format)
{
    // There is no default branch, so a compiler that warns about unhandled enum values can point
    // here when a format is added.
    switch (format) {
    case ConversationImportFormat::portableJSON:
        return LuneL(u"Ferrolune 通用 JSON"_s);
    case ConversationImportFormat::codexJSONL:
        return LuneL(u"Codex 会话 JSONL"_s);
    case ConversationImportFormat::claudeJSONL:
        return LuneL(u"Claude Code 会话 JSONL"_s);
    }
    // Reached only by a value outside the three cases, for which the label is a null QString.
    return {};
}

} // namespace ferrolune
