#include "testsupport/CodexHubScript.h"

namespace ferrolune::test::hubscript {

std::optional<CodexFakeHub::Client> handshake(CodexFakeHub& hub, const std::string& assigned)
{
    auto client = hub.accept();
    if (!client)
        return std::nullopt;
    const auto initialize = client->receiveMatching("request", "initialize");
    if (!initialize)
        return std::nullopt;
    client->send(CodexFakeHub::response(*initialize,
                                        {{"resultType", "success"}, {"result", {{"clientId", assigned}}}}));
    return client;
}

std::optional<std::string> answerDiscovery(CodexFakeHub::Client& client, const std::string& owner,
                                           double seconds)
{
    const auto discovery = client.receiveMatching("request", "thread-owner-discovery", seconds);
    if (!discovery)
        return std::nullopt;
    const std::string conversation = discovery->at("params").at("conversationId");
    client.send(
        CodexFakeHub::response(*discovery, {{"resultType", "success"}, {"handledByClientId", owner}}));
    const auto following = nextFollowing(client, seconds);
    if (!following || following->at("params").at("following") != true ||
        following->at("params").at("conversationId") != conversation)
        return std::nullopt;
    return conversation;
}

std::optional<nlohmann::json> nextFollowing(CodexFakeHub::Client& client, double seconds)
{
    return client.receiveMatching("broadcast", "thread-stream-following-changed", seconds);
}

nlohmann::json conversationState(const std::string& threadID, const std::string& statusType,
                                 const std::string& turnStatus, const std::string& turnID,
                                 double startedAtUnix, const nlohmann::json& activeFlags)
{
    return {{"id", threadID},
            {"hostId", "local"},
            {"threadRuntimeStatus", {{"type", statusType}, {"activeFlags", activeFlags}}},
            {"turns",
             nlohmann::json::array(
                 {{{"turnId", turnID}, {"status", turnStatus}, {"turnStartedAtMs", startedAtUnix * 1000}}})}};
}

nlohmann::json snapshotChange(double revision, const nlohmann::json& state)
{
    return {{"type", "snapshot"}, {"revision", revision}, {"conversationState", state}};
}

nlohmann::json patchChange(double baseRevision, double revision, const nlohmann::json& patches)
{
    return {
        {"type", "patches"}, {"baseRevision", baseRevision}, {"revision", revision}, {"patches", patches}};
}

} // namespace ferrolune::test::hubscript
