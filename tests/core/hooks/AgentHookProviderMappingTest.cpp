/*
 * Checks the two-way mapping between hook providers and agent ids, and the text forms of the
 * observation uncertainty. One table drives both directions of the mapping, so an id written for a
 * provider must also lead back to it, while near misses must lead to no provider.
 */
#include "core/hooks/AgentHookProviderMapping.h"

#include "core/hooks/AgentHookObservationUncertainty.h"

#include <gtest/gtest.h>

namespace agentHookProviderMappingTest {

using namespace ferrolune;

TEST(AgentHookProviderMapping, EveryHookProviderRoundTripsThroughItsAgentID)
{
    // Two ids are longer than their enumerators: qwen maps to "qwen-code" and kimi to "kimi-code".
    const std::vector<std::pair<AgentHookProvider, QString>> table{
        {AgentHookProvider::claude, QStringLiteral("claude")},
        {AgentHookProvider::cursor, QStringLiteral("cursor")},
        {AgentHookProvider::qwen, QStringLiteral("qwen-code")},
        {AgentHookProvider::qoder, QStringLiteral("qoder")},
        {AgentHookProvider::kimi, QStringLiteral("kimi-code")},
        {AgentHookProvider::codebuddy, QStringLiteral("codebuddy")},
    };
    for (const auto& [provider, id] : table) {
        EXPECT_EQ(agentProvider(provider).rawValue(), id);
        EXPECT_EQ(agentHookProvider(AgentProvider(id)), provider);
    }
}

TEST(AgentHookProviderMapping, OtherAgentIDsHaveNoHookProvider)
{
    // The match is exact: the bare "qwen" and "kimi", other capitals and a null string all give an
    // empty result.
    for (const QString& id : {QStringLiteral("qwen"), QStringLiteral("kimi"), QStringLiteral("codex"),
                              QStringLiteral("Kimi-Code"), QString()}) {
        EXPECT_FALSE(agentHookProvider(AgentProvider(id))) << id.toStdString();
    }
}

TEST(AgentHookObservationUncertainty, RawValuesAreExact)
{
    EXPECT_EQ(enumFromRawValue<AgentHookObservationUncertainty>(u"expired"),
              AgentHookObservationUncertainty::expired);
    EXPECT_FALSE(enumFromRawValue<AgentHookObservationUncertainty>(u"Expired"));
    EXPECT_EQ(encodeJson(AgentHookObservationUncertainty::ambiguousTurnOrder), Json("ambiguousTurnOrder"));
    // An unknown value makes decodeJson throw, where enumFromRawValue just returns an empty
    // result.
    EXPECT_THROW(decodeJson<AgentHookObservationUncertainty>(Json("capacity")), JsonDecodeError);
}

} // namespace agentHookProviderMappingTest
