#pragma once

#include "core/json/JsonCoding.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>

namespace ferrolune {

// Names one AI agent. An open identity: any id is kept unchanged, 22 of them are known.
class AgentProvider
{
public:
    AgentProvider() = default;
    explicit AgentProvider(QString rawValue) : m_rawValue(std::move(rawValue)) {}

    const QString& rawValue() const { return m_rawValue; }
    const QString& id() const { return m_rawValue; }
    // The display name its catalog row gives (an unknown id is itself); a Chinese name follows
    // the interface language.
    QString name() const;

    // The known providers that code names, in the order of allCases().
    static const AgentProvider codex;
    static const AgentProvider claude;
    static const AgentProvider kimiCode;
    static const AgentProvider qwenCode;
    static const AgentProvider codeBuddy;
    static const AgentProvider workBuddy;
    static const AgentProvider trae;
    static const AgentProvider qoder;
    static const AgentProvider cursor;
    static const AgentProvider windsurf;
    static const AgentProvider geminiCLI;
    static const AgentProvider openCode;
    static const AgentProvider deepSeekHarness;
    static const AgentProvider antigravity;
    static const AgentProvider doubao;
    static const AgentProvider doubaoWork;
    static const AgentProvider chatgpt;
    static const AgentProvider gemini;

    static const QList<AgentProvider>& allCases();

    friend bool operator==(const AgentProvider&, const AgentProvider&) = default;

private:
    QString m_rawValue;
};

inline size_t qHash(const AgentProvider& provider, size_t seed = 0)
{
    return qHash(provider.rawValue(), seed);
}

// A bare JSON string.
template <> struct JsonCoding<AgentProvider>
{
    static AgentProvider decode(const Json& value);
    static Json encode(const AgentProvider& value);
};

} // namespace ferrolune

template <> struct std::hash<ferrolune::AgentProvider>
{
    size_t operator()(const ferrolune::AgentProvider& provider) const noexcept { return qHash(provider); }
};
