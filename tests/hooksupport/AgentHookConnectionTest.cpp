/*
 * Checks how a connection record is decoded from JSON, judged and encoded again. Decoding and
 * validity are separate steps: `decode` throws when a key is missing or has the wrong type, but a
 * well-formed record with version 2 comes back and is turned down only by `isValid`. Code that
 * relies on a connection therefore needs both.
 */
#include "hooksupport/AgentHookConnection.h"

#include "HookFailureAssertions.h"

#include <gtest/gtest.h>

namespace agentHookConnectionTest {

using namespace ferrolune;

namespace {
constexpr auto generation = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
}

TEST(AgentHookConnection, Validity)
{
    struct Case
    {
        AgentHookConnection connection;
        bool valid;
    };
    // Of the versions tried only 1 passes, and the UUID may be written in upper or lower case.
    // `enabled` has no say in validity: a connection that is switched off is still a valid record.
    const Case cases[]{
        {{1, false, generation}, true},
        {{1, true, generation}, true},
        {{1, true, "e621e1f8-c36c-495a-93fc-0c247a3e6e5f"}, true},
        {{2, true, generation}, false},
        {{0, true, generation}, false},
        {{1, true, "not-a-uuid"}, false},
        {{1, true, ""}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.connection.isValid(), c.valid)
            << c.connection.schemaVersion << " " << c.connection.generation;
}

TEST(AgentHookConnection, DecodesTheThreeKeysInAnyLayout)
{
    const auto decoded = AgentHookConnection::decode(
        R"({ "generation": "e621e1f8-c36c-495a-93fc-0c247a3e6e5f",
             "enabled": true, "schemaVersion": 2, "comment": "ignored" })");
    EXPECT_EQ(decoded, (AgentHookConnection{2, true, "e621e1f8-c36c-495a-93fc-0c247a3e6e5f"}));
    EXPECT_FALSE(decoded.isValid());
}

TEST(AgentHookConnection, RefusesMissingOrMistypedKeys)
{
    // Nothing is converted to fit: 1 is not taken for a boolean, "1" for an integer or 1.5 for 1.
    // A good object does not help either when it sits inside an array or has text after it, and
    // empty input fails with the same `invalidState`.
    const char* records[]{
        R"({"schemaVersion": 1, "generation": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"})",
        R"({"schemaVersion": 1, "enabled": null, "generation": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"})",
        R"({"schemaVersion": 1, "enabled": 1, "generation": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"})",
        R"({"schemaVersion": "1", "enabled": true, "generation": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"})",
        R"({"schemaVersion": 1.5, "enabled": true, "generation": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"})",
        R"({"schemaVersion": 1, "enabled": true})",
        R"({"schemaVersion": 1, "enabled": true, "generation": 7})",
        R"([{"schemaVersion": 1, "enabled": true, "generation": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"}])",
        R"({"schemaVersion": 1, "enabled": true, "generation": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"} x)",
        "",
    };
    for (const auto* record : records)
        EXPECT_TRUE(
            failsWith([&] { AgentHookConnection::decode(record); }, AgentHookFailure::Case::invalidState))
            << record;
}

TEST(AgentHookConnection, EncodingRoundTrips)
{
    const AgentHookConnection connection{1, true, "e621e1f8-c36c-495a-93fc-0c247a3e6e5f"};
    EXPECT_EQ(AgentHookConnection::decode(connection.encode()), connection);
}

} // namespace agentHookConnectionTest
