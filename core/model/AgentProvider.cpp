#include "core/model/AgentProvider.h"

#include "core/localization/LuneL.h"
#include "core/model/AgentCatalog.h"

#include <algorithm>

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
const AgentProvider AgentProvider::chatgpt{u"chatgpt"_s};
const AgentProvider AgentProvider::gemini{u"gemini"_s};

const QList<AgentProvider>& AgentProvider::allCases()
{
    // Derived from the catalog, itself built from ids rather than the members above, so that it
    // is whole even when first asked for while other files' statics are being initialized.
    static const QList<AgentProvider> cases = AgentCatalog::inOrder(&AgentDescriptor::order);
    return cases;
}

QString AgentProvider::name() const
{
    const AgentDescriptor* descriptor = AgentCatalog::find(*this);
    if (!descriptor)
        return m_rawValue;
    // Looked up on every read: a name in the source language follows the interface language;
    // one in Latin letters is the same in every language.
    const QString& name = descriptor->displayName;
    const bool latin = std::ranges::all_of(name, [](QChar c) { return c.unicode() < 0x80; });
    return latin ? name : LuneL(name);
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
