#pragma once

#include "testsupport/CodexFakeHub.h"

#include <optional>
#include <string>

// The scripted side of the fake hub: the handshake, owner discovery and the conversation states
// the desktop app streams.
namespace ferrolune::test::hubscript {

// The next client, with "initialize" answered; nothing when the handshake did not come.
std::optional<CodexFakeHub::Client> handshake(CodexFakeHub& hub, const std::string& assigned);
// Answers the next owner discovery with `owner` and takes the "following" true that follows;
// the conversation discovered, or nothing when either did not come.
std::optional<std::string> answerDiscovery(CodexFakeHub::Client& client, const std::string& owner,
                                           double seconds = 5);
// The next "thread-stream-following-changed" broadcast, or nothing.
std::optional<nlohmann::json> nextFollowing(CodexFakeHub::Client& client, double seconds = 5);

// A conversation's state with one turn started at `startedAtUnix`.
nlohmann::json conversationState(const std::string& threadID, const std::string& statusType,
                                 const std::string& turnStatus, const std::string& turnID,
                                 double startedAtUnix,
                                 const nlohmann::json& activeFlags = nlohmann::json::array());
nlohmann::json snapshotChange(double revision, const nlohmann::json& state);
nlohmann::json patchChange(double baseRevision, double revision, const nlohmann::json& patches);

} // namespace ferrolune::test::hubscript
