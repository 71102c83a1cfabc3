#include "core/sessions/common/AgentIntegration.h"

#include "core/localization/LuneL.h"
#include "core/model/ProjectWorkspace.h"
#include "core/sessions/common/LocalDirectoryError.h"
#include "core/sessions/common/SessionText.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

// The value of the first variable that counts (present and not empty), or nothing.
std::optional<QString> firstSet(const AgentIntegration::Environment& environment,
                                std::initializer_list<QString> names)
{
    for (const QString& name : names) {
        const auto found = environment.constFind(name);
        if (found != environment.cend() && !found->isEmpty())
            return *found;
    }
    return std::nullopt;
}

QString under(const QString& base, const QString& relative)
{
    return ProjectWorkspace::standardizedPath(base + u'/' + relative);
}

} // namespace

std::optional<QString> AgentIntegration::absoluteRoot(const QString& value)
{
    if (!value.startsWith(u'/') || value == u"/" || value.toUtf8().size() > 4095 ||
        SessionText::holdsControlOrFormat(value) || SessionText::holdsDotPiece(value))
        return std::nullopt;
    return ProjectWorkspace::standardizedPath(value);
}

QStringList AgentIntegration::dataRoots(const AgentProvider& provider, const QString& home,
                                        const Environment& environment)
{
    const QString& id = provider.rawValue();
    // One override variable (or the first of two that counts) decides alone; otherwise the defaults.
    const auto overridden = [&](std::initializer_list<QString> names,
                                const QStringList& defaults) -> QStringList {
        if (const auto value = firstSet(environment, names)) {
            if (const auto root = absoluteRoot(*value))
                return {*root};
            return {};
        }
        QStringList roots;
        for (const QString& relative : defaults)
            roots.append(under(home, relative));
        return roots;
    };
    // A variable that replaces the base directory of the defaults.
    const auto rebased = [&](const QString& name, const QString& defaultBase,
                             const QStringList& relatives) -> QStringList {
        QString base = under(home, defaultBase);
        if (const auto value = firstSet(environment, {name})) {
            const auto root = absoluteRoot(*value);
            if (!root)
                return {};
            base = *root;
        }
        QStringList roots;
        for (const QString& relative : relatives)
            roots.append(under(base, relative));
        return roots;
    };

    if (id == u"claude")
        return overridden({u"CLAUDE_CONFIG_DIR"_s}, {u".claude"_s});
    if (id == u"kimi-code")
        return overridden({u"KIMI_CODE_HOME"_s, u"KIMI_SHARE_DIR"_s}, {u".kimi"_s, u".kimi-code"_s});
    if (id == u"qwen-code")
        return overridden({u"QWEN_RUNTIME_DIR"_s, u"QWEN_HOME"_s}, {u".qwen"_s});
    if (id == u"codebuddy")
        return overridden({u"CODEBUDDY_CONFIG_DIR"_s}, {u".codebuddy"_s});
    if (id == u"qoder")
        return overridden({u"QODER_CONFIG_DIR"_s}, {u".qoder"_s, u".qodercn"_s});
    if (id == u"deepseek-harness") {
        // The one variable that counts only after trimming.
        if (const QString value = environment.value(u"DSH_HOME"_s).trimmed(); !value.isEmpty()) {
            const auto root = absoluteRoot(value);
            return root ? QStringList{*root} : QStringList{};
        }
        return {under(home, u".dsh"_s)};
    }
    if (id == u"codex")
        return {under(home, u".codex"_s)};
    if (id == u"workbuddy")
        return {under(home, u".workbuddy"_s)};
    if (id == u"gemini-cli") {
        QStringList roots = rebased(u"GEMINI_CLI_HOME"_s, {}, {u".gemini"_s, u".cache/.gemini"_s});
        if (environment.value(u"SANDBOX"_s) == u"sandbox-exec" && !roots.isEmpty())
            return {roots.last()};
        return roots;
    }
    if (id == u"cursor")
        return rebased(u"XDG_CONFIG_HOME"_s, u".config"_s, {u"Cursor/User/globalStorage"_s});
    if (id == u"opencode")
        return rebased(u"XDG_DATA_HOME"_s, u".local/share"_s, {u"opencode"_s});
    return {};
}

std::optional<QString> AgentIntegration::openCodeDatabaseOverride(const QString& home,
                                                                  const Environment& environment)
{
    const auto found = environment.constFind(u"OPENCODE_DB"_s);
    if (found == environment.cend())
        return std::nullopt;
    const QString& value = *found;
    const auto refuse = [] {
        return LocalDirectoryError(LocalDirectoryError::Case::unsupportedDatabaseLocation);
    };
    if (value.isEmpty() || value == u":memory:" || value.endsWith(u'/') || value.toUtf8().size() > 4095 ||
        SessionText::holdsControlOrFormat(value) || SessionText::holdsDotPiece(value))
        throw refuse();
    if (value.startsWith(u'/'))
        return value;
    if (value.contains(u':'))
        throw refuse();
    const QStringList roots = dataRoots(AgentProvider::openCode, home, environment);
    if (roots.isEmpty())
        throw refuse();
    return roots.first() + u'/' + value;
}

const QList<AgentProvider>& AgentIntegration::directoryProviders()
{
    static const QList<AgentProvider> providers{
        AgentProvider::claude,    AgentProvider::kimiCode, AgentProvider::qwenCode,
        AgentProvider::geminiCLI, AgentProvider::openCode, AgentProvider::codeBuddy,
        AgentProvider::qoder,     AgentProvider::cursor,   AgentProvider::deepSeekHarness,
    };
    return providers;
}

bool AgentIntegration::supportsConnection(const AgentProvider& provider)
{
    return provider == AgentProvider::codex || provider == AgentProvider::workBuddy ||
           directoryProviders().contains(provider);
}

QString AgentIntegration::capabilities(const AgentProvider& provider)
{
    static const QHash<QString, QString> texts{
        {u"codex"_s, u"对话目录 · 运行状态 · 账户额度"_s},
        {u"workbuddy"_s, u"对话目录 · 运行状态 · 积分余额"_s},
        {u"claude"_s, u"对话目录 · 可选官方事件与条件额度"_s},
        {u"kimi-code"_s, u"对话目录 · 订阅额度 · 可选轮次开始与中断事件"_s},
        {u"qwen-code"_s, u"对话目录 · 可选官方轮次事件 · 无额度"_s},
        {u"qoder"_s, u"对话目录 · 可选官方会话事件 · 无逐轮提醒或额度"_s},
        {u"opencode"_s, u"对话目录 · 可选官方本机服务状态 · 无额度"_s},
        {u"gemini-cli"_s, u"本地 CLI 对话目录 · 暂无运行状态和额度"_s},
        {u"codebuddy"_s, u"对话目录 · 可选官方等待与结束事件 · 无开始状态或额度"_s},
        {u"cursor"_s, u"本机对话目录 · 可选官方会话事件 · 无额度"_s},
        {u"deepseek-harness"_s, u"本机对话目录 · 可选本机运行状态与手动余额"_s},
        {u"doubao-work"_s, u"安装识别与打开 · 实时状态／剩余额度暂未接入"_s},
    };
    return LuneL(texts.value(provider.rawValue(), u"暂未适配自动连接 · 可导入记录"_s));
}

} // namespace ferrolune
