#include "core/model/AgentProvider.h"

#include "core/localization/LuneL.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

const AgentProvider AgentProvider::codex{u"codex"_s};
const AgentProvider AgentProvider::claude{u"claude"_s};
const AgentProvider AgentProvider::kimiCode{u"kimi-code"_s};
const AgentProvider AgentProvider::qwenCode{u"qwen-code"_s};
const AgentProvider AgentProvider::codeBuddy{u"codebuddy"_s};
const AgentProvider AgentProvider::workBuddy{u"workbuddy"_s};
const AgentProvider AgentProvider::trae{u"trae"_s};
const AgentProvider AgentProvider::qoder{u"qoder"_s};
const AgentProvider AgentProvider::cursor{u"cursor"_s};
const AgentProvider AgentProvider::windsurf{u"windsurf"_s};
const AgentProvider AgentProvider::geminiCLI{u"gemini-cli"_s};
const AgentProvider AgentProvider::openCode{u"opencode"_s};
const AgentProvider AgentProvider::deepSeekHarness{u"deepseek-harness"_s};
const AgentProvider AgentProvider::antigravity{u"antigravity"_s};
const AgentProvider AgentProvider::doubao{u"doubao"_s};
const AgentProvider AgentProvider::doubaoWork{u"doubao-work"_s};
const AgentProvider AgentProvider::kimi{u"kimi"_s};
const AgentProvider AgentProvider::deepseek{u"deepseek"_s};
const AgentProvider AgentProvider::qianwen{u"qianwen"_s};
const AgentProvider AgentProvider::yuanbao{u"yuanbao"_s};
const AgentProvider AgentProvider::chatgpt{u"chatgpt"_s};
const AgentProvider AgentProvider::gemini{u"gemini"_s};

const QList<AgentProvider>& AgentProvider::allCases()
{
    // Built from the ids rather than the members above, so that it is whole even
    // when first asked for while other files' statics are being initialized.
    static const QList<AgentProvider> cases = [] {
        QList<AgentProvider> result;
        for (const char16_t* id : {u"codex",
                                   u"claude",
                                   u"kimi-code",
                                   u"qwen-code",
                                   u"codebuddy",
                                   u"workbuddy",
                                   u"trae",
                                   u"qoder",
                                   u"cursor",
                                   u"windsurf",
                                   u"gemini-cli",
                                   u"opencode",
                                   u"deepseek-harness",
                                   u"antigravity",
                                   u"doubao",
                                   u"doubao-work",
                                   u"kimi",
                                   u"deepseek",
                                   u"qianwen",
                                   u"yuanbao",
                                   u"chatgpt",
                                   u"gemini"})
            result.append(AgentProvider(QString::fromUtf16(id)));
        return result;
    }();
    return cases;
}

QString AgentProvider::name() const
{
    // Looked up on every read: the four Chinese names follow the interface language.
    static const QHash<QString, QString> latinNames{
        {u"codex"_s, u"Codex"_s},
        {u"claude"_s, u"Claude Code"_s},
        {u"kimi-code"_s, u"Kimi Code"_s},
        {u"qwen-code"_s, u"Qwen Code"_s},
        {u"codebuddy"_s, u"CodeBuddy"_s},
        {u"workbuddy"_s, u"WorkBuddy"_s},
        {u"trae"_s, u"TRAE"_s},
        {u"qoder"_s, u"Qoder"_s},
        {u"cursor"_s, u"Cursor"_s},
        {u"windsurf"_s, u"Windsurf"_s},
        {u"gemini-cli"_s, u"Gemini CLI"_s},
        {u"opencode"_s, u"OpenCode"_s},
        {u"deepseek-harness"_s, u"DeepSeek Harness"_s},
        {u"antigravity"_s, u"Google Antigravity"_s},
        {u"kimi"_s, u"Kimi"_s},
        {u"deepseek"_s, u"DeepSeek"_s},
        {u"chatgpt"_s, u"ChatGPT"_s},
        {u"gemini"_s, u"Gemini"_s},
    };
    if (const auto it = latinNames.constFind(m_rawValue); it != latinNames.cend())
        return *it;
    if (m_rawValue == u"doubao")
        return LuneL(u"豆包"_s);
    if (m_rawValue == u"doubao-work")
        return LuneL(u"豆包工作"_s);
    if (m_rawValue == u"qianwen")
        return LuneL(u"千问"_s);
    if (m_rawValue == u"yuanbao")
        return LuneL(u"元宝"_s);
    return m_rawValue;
}

AgentProvider JsonCoding<AgentProvider>::decode(const Json& value)
{
    return AgentProvider(decodeJson<QString>(value));
}

Json JsonCoding<AgentProvider>::encode(const AgentProvider& value)
{
    return encodeJson(value.rawValue());
}

} // namespace ferrolune
