#include "core/model/AgentCatalog.h"

#include "core/localization/LuneL.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

const QList<AgentDescriptor>& AgentCatalog::all()
{
    static const QList<AgentDescriptor> catalog = [] {
        using enum AgentRegion;
        using enum AgentKind;
        using enum ConversationImportFormat;
        const auto entry = [](const char16_t* id, AgentRegion region, AgentKind kind,
                              QList<ConversationImportFormat> formats = {portableJSON}) {
            return AgentDescriptor{AgentProvider(QString::fromUtf16(id)), region, kind, std::move(formats)};
        };
        return QList<AgentDescriptor>{
            entry(u"codex", international, developer, {portableJSON, codexJSONL}),
            entry(u"claude", international, developer, {portableJSON, claudeJSONL}),
            entry(u"kimi-code", domestic, developer),
            entry(u"qwen-code", domestic, developer),
            entry(u"workbuddy", domestic, chat),
            entry(u"codebuddy", domestic, developer),
            entry(u"trae", domestic, developer),
            entry(u"qoder", domestic, developer),
            entry(u"deepseek-harness", domestic, developer),
            entry(u"cursor", international, developer),
            entry(u"windsurf", international, developer),
            entry(u"gemini-cli", international, developer),
            entry(u"opencode", international, developer),
            entry(u"antigravity", international, developer),
            entry(u"doubao", domestic, chat),
            entry(u"doubao-work", domestic, chat),
            entry(u"kimi", domestic, chat),
            entry(u"deepseek", domestic, chat),
            entry(u"qianwen", domestic, chat),
            entry(u"yuanbao", domestic, chat),
            entry(u"chatgpt", international, chat),
            entry(u"gemini", international, chat),
        };
    }();
    return catalog;
}

QString label(AgentRegion region)
{
    return region == AgentRegion::domestic ? LuneL(u"国内"_s) : LuneL(u"海外"_s);
}

QString label(AgentKind kind)
{
    return kind == AgentKind::developer ? LuneL(u"开发 Agent"_s) : LuneL(u"对话助手"_s);
}

QString label(ConversationImportFormat format)
{
    switch (format) {
    case ConversationImportFormat::portableJSON:
        return LuneL(u"Ferrolune 通用 JSON"_s);
    case ConversationImportFormat::codexJSONL:
        return LuneL(u"Codex 会话 JSONL"_s);
    case ConversationImportFormat::claudeJSONL:
        return LuneL(u"Claude Code 会话 JSONL"_s);
    }
    return {};
}

} // namespace ferrolune
