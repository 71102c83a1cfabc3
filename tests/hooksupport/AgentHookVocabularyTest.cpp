/*
 * Fixes the spellings and order of the hook enumerations, and the events listed for each provider.
 * Raw values serve as both the text and the JSON form, so renaming or reordering a case breaks
 * these tests. One template checks the round trip for four enumerations; the other tests compare
 * against literal names.
 */
#include "HookFailureAssertions.h"
#include "hooksupport/AgentHookEventKind.h"
#include "hooksupport/AgentHookFailure.h"
#include "hooksupport/AgentHookJson.h"
#include "hooksupport/AgentHookProvider.h"
#include "hooksupport/AgentHookRateWindow.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace agentHookVocabularyTest {

using namespace ferrolune;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

namespace {

// Takes each value to text and back, then to JSON and back. The set catches two cases sharing one
// raw value, which would make the way back ambiguous.
template <typename E> void expectRawValuesRoundTrip()
{
    std::set<std::string_view> seen;
    for (const E value : allCases<E>()) {
        EXPECT_EQ(enumFromRawValue<E>(rawValue(value)), value) << rawValue(value);
        EXPECT_TRUE(seen.insert(rawValue(value)).second) << "duplicate raw value " << rawValue(value);
        EXPECT_EQ(nlohmann::json(value), nlohmann::json(std::string(rawValue(value))));
        EXPECT_EQ(nlohmann::json(std::string(rawValue(value))).template get<E>(), value);
    }
}

// Copies the names into strings, so that lists compare by content with each other and with
// literals.
std::vector<std::string> eventsOf(AgentHookProvider provider)
{
    const auto names = events(provider);
    return {names.begin(), names.end()};
}

} // namespace

TEST(AgentHookVocabulary, RawValuesRoundTripForEveryEnumeration)
{
    expectRawValuesRoundTrip<AgentHookProvider>();
    expectRawValuesRoundTrip<AgentHookEventKind>();
    expectRawValuesRoundTrip<AgentHookFailure::Case>();
    expectRawValuesRoundTrip<AgentHookRateWindow::Name>();
}

TEST(AgentHookVocabulary, ProvidersInListingOrder)
{
    std::vector<std::string_view> names;
    for (const auto provider : allCases<AgentHookProvider>())
        names.push_back(rawValue(provider));
    // ElementsAre also checks order and count, so a new provider must be added here at its place.
    EXPECT_THAT(names, ElementsAre("claude", "cursor", "qwen", "qoder", "kimi", "codebuddy"));
}

TEST(AgentHookVocabulary, ProviderRawValuesAreExact)
{
    EXPECT_EQ(enumFromRawValue<AgentHookProvider>("codebuddy"), AgentHookProvider::codebuddy);
    // Lookup is exact: no case folding, trimming or aliases, and an unknown name gives an empty
    // result instead of a failure.
    for (const auto* text : {"Claude", "qwen-code", "", "claude ", "CURSOR"})
        EXPECT_EQ(enumFromRawValue<AgentHookProvider>(text), std::nullopt) << text;
}

TEST(AgentHookVocabulary, EventsOfEachProvider)
{
    EXPECT_THAT(
        eventsOf(AgentHookProvider::claude),
        ElementsAre("SessionStart", "UserPromptSubmit", "Notification", "Stop", "StopFailure", "SessionEnd"));
    EXPECT_EQ(eventsOf(AgentHookProvider::qwen), eventsOf(AgentHookProvider::claude));
    EXPECT_THAT(eventsOf(AgentHookProvider::cursor), ElementsAre("sessionStart", "stop", "sessionEnd"));
    EXPECT_THAT(eventsOf(AgentHookProvider::qoder),
                ElementsAre("SessionStart", "Stop", "StopFailure", "SessionEnd"));
    EXPECT_THAT(eventsOf(AgentHookProvider::kimi), ElementsAre("TurnStarted", "Interrupt", "StopFailure"));
    EXPECT_THAT(eventsOf(AgentHookProvider::codebuddy),
                ElementsAre("Notification", "FinalStop", "SessionEnd"));

    // Case matters, as cursor has "stop". The status line is projected under the name "statusline"
    // but is not among claude's listed events.
    EXPECT_THAT(eventsOf(AgentHookProvider::cursor), Not(Contains("Stop")));
    EXPECT_THAT(eventsOf(AgentHookProvider::claude), Not(Contains("statusline")));
}

TEST(AgentHookVocabulary, FailureCases)
{
    // The raw value table covers the enumeration up to its last case.
    const auto cases = allCases<AgentHookFailure::Case>();
    // A case added after processFailure makes this fail, a reminder to extend the names along with
    // the enumeration.
    EXPECT_EQ(cases.back(), AgentHookFailure::Case::processFailure);
    EXPECT_EQ(rawValue(cases.front()), "invalidInput");
    EXPECT_EQ(rawValue(cases.back()), "processFailure");
    EXPECT_STREQ(AgentHookFailure(AgentHookFailure::Case::staleGeneration).what(), "staleGeneration");
}

TEST(AgentHookVocabulary, KindIsCodedAsItsName)
{
    EXPECT_EQ(nlohmann::json(AgentHookEventKind::waitingForPermission).dump(), "\"waitingForPermission\"");
    // Text of the wrong case and JSON of the wrong type must both surface as invalidState, not as
    // the JSON library's own exception.
    for (const auto* text : {R"("WaitingForPermission")", R"("")", "3", "null", R"(["quota"])"}) {
        EXPECT_TRUE(failsWith([&] { (void)nlohmann::json::parse(text).get<AgentHookEventKind>(); },
                              AgentHookFailure::Case::invalidState))
            << text;
    }
}

} // namespace agentHookVocabularyTest
