/*
 * Pins down which event kind each provider's event names and sub-type keys lead to, and which
 * combinations are refused as unsupportedEvent. Most tests are tables of rows that expectRows runs
 * through projectWithSession, checking the resulting kind or the failure. The last three tests
 * work from the library's own lists and predicates instead: they project the names returned by
 * events, and compare produces, acceptsEvent and isStatusLine with expected values. A change to a
 * provider's mapping therefore usually has to be made both in a row table and in the set of kinds
 * that provider can send.
 */
#include "HookFailureAssertions.h"
#include "ProjectionInput.h"
#include "hooksupport/AgentHookProjection.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <variant>

namespace agentHookProjectionKindTest {

using namespace ferrolune;
using Kind = AgentHookEventKind;
using Provider = AgentHookProvider;

namespace {

// Kept apart from invalidInput: the text here is readable and has a session, but its event leads
// to no kind.
constexpr auto unsupported = AgentHookFailure::Case::unsupportedEvent;

// One expectation: projecting this input for this provider and event gives the kind in outcome, or
// fails with the case in outcome. Kind and Case are distinct types, so a row just names the value
// and the variant picks the alternative.
struct Row
{
    Provider provider;
    const char* event;
    const char* input;
    std::variant<Kind, AgentHookFailure::Case> outcome;
};

// Runs the rows in order. A wrong kind or a wrong failure is recorded and the loop goes on, but an
// exception from a row that expects a kind leaves the function and ends the test, so later rows
// are not tried.
void expectRows(std::initializer_list<Row> rows)
{
    for (const auto& row : rows) {
        // Rows share the same two assertions, so the trace is what tells a reader which row
        // failed.
        SCOPED_TRACE(std::string(rawValue(row.provider)) + " " + row.event + " " + row.input);
        // Wrapped in a lambda so that the projection runs inside failsWith, which has to see the
        // exception.
        const auto project = [&] { return projectWithSession(row.input, row.provider, row.event); };
        if (const auto* kind = std::get_if<Kind>(&row.outcome))
            EXPECT_EQ(project().kind, *kind);
        else
            EXPECT_TRUE(failsWith(project, std::get<AgentHookFailure::Case>(row.outcome)));
    }
}

} // namespace

TEST(AgentHookProjectionKind, ClaudeCodeAndQwenCode)
{
    // Both providers must give identical results for this table. Notification alone decides
    // nothing: its notification_type has to be one of two known strings, and a missing, unknown or
    // non-string value is refused. Names are case-sensitive, so "stop" fails where "Stop" passes.
    for (const auto provider : {Provider::claude, Provider::qwen}) {
        expectRows({
            {provider, "SessionStart", "{}", Kind::sessionStarted},
            {provider, "SessionEnd", "{}", Kind::sessionEnded},
            {provider, "UserPromptSubmit", "{}", Kind::running},
            {provider, "Notification", R"({"notification_type": "permission_prompt"})",
             Kind::waitingForPermission},
            {provider, "Notification", R"({"notification_type": "idle_prompt"})", Kind::waitingForInput},
            {provider, "Notification", R"({"notification_type": "auth_success"})", unsupported},
            {provider, "Notification", R"({"notification_type": 1})", unsupported},
            {provider, "Notification", "{}", unsupported},
            {provider, "Stop", "{}", Kind::turnEnded},
            {provider, "StopFailure", "{}", Kind::failed},
            {provider, "stop", "{}", unsupported},
            {provider, "PreToolUse", "{}", unsupported},
            {provider, "TurnStarted", "{}", unsupported},
            {provider, "", "{}", unsupported},
        });
    }
}

TEST(AgentHookProjectionKind, SubagentEventsOfQwenCodeAreRefused)
{
    // For Qwen Code the mere presence of agent_id refuses the event, even when its value is null
    // or false. Claude Code ignores the key and still reports the turn as ended.
    expectRows({
        {Provider::qwen, "Stop", R"({"agent_id": "a-1"})", unsupported},
        {Provider::qwen, "Stop", R"({"agent_id": null})", unsupported},
        {Provider::qwen, "SessionStart", R"({"agent_id": false})", unsupported},
        {Provider::claude, "Stop", R"({"agent_id": "a-1"})", Kind::turnEnded},
    });
}

TEST(AgentHookProjectionKind, QoderCliAndKimiCode)
{
    // Names that other providers use are refused here: Qoder has no UserPromptSubmit or
    // Notification, and Kimi has no Stop or SessionStart, so Kimi reports neither a finished turn
    // nor the start of a session.
    expectRows({
        {Provider::qoder, "SessionStart", "{}", Kind::sessionStarted},
        {Provider::qoder, "SessionEnd", "{}", Kind::sessionEnded},
        {Provider::qoder, "Stop", "{}", Kind::turnEnded},
        {Provider::qoder, "StopFailure", "{}", Kind::failed},
        {Provider::qoder, "UserPromptSubmit", "{}", unsupported},
        {Provider::qoder, "Notification", R"({"notification_type": "idle_prompt"})", unsupported},
        {Provider::kimi, "TurnStarted", "{}", Kind::running},
        {Provider::kimi, "Interrupt", "{}", Kind::aborted},
        {Provider::kimi, "StopFailure", "{}", Kind::failed},
        {Provider::kimi, "Stop", "{}", unsupported},
        {Provider::kimi, "SessionStart", "{}", unsupported},
    });
}

TEST(AgentHookProjectionKind, Cursor)
{
    // One "stop" event stands for three outcomes, and status selects among them by exact,
    // case-sensitive match. Without a recognised status there is no default kind. The capitalised
    // event names of the other providers are refused.
    expectRows({
        {Provider::cursor, "sessionStart", "{}", Kind::sessionStarted},
        {Provider::cursor, "sessionEnd", "{}", Kind::sessionEnded},
        {Provider::cursor, "stop", R"({"status": "completed"})", Kind::turnEnded},
        {Provider::cursor, "stop", R"({"status": "aborted"})", Kind::aborted},
        {Provider::cursor, "stop", R"({"status": "error"})", Kind::failed},
        {Provider::cursor, "stop", R"({"status": "cancelled"})", unsupported},
        {Provider::cursor, "stop", R"({"status": "Completed"})", unsupported},
        {Provider::cursor, "stop", R"({"status": null})", unsupported},
        {Provider::cursor, "stop", "{}", unsupported},
        {Provider::cursor, "Stop", R"({"status": "completed"})", unsupported},
        {Provider::cursor, "SessionStart", "{}", unsupported},
    });
}

TEST(AgentHookProjectionKind, CodeBuddy)
{
    // Every row carries the version, since without it the event would be refused before its own
    // keys mattered. Turns end through FinalStop, not Stop, and final_stop_reason picks the kind:
    // "cancelled" and "interrupted" both give aborted. "error" is refused here, although Cursor's
    // status of the same spelling means failed.
    expectRows({
        {Provider::codebuddy, "SessionEnd", R"({"version": "2.164.0"})", Kind::sessionEnded},
        {Provider::codebuddy, "Notification",
         R"({"version": "2.164.0", "notification_type": "permission_prompt"})", Kind::waitingForPermission},
        {Provider::codebuddy, "Notification", R"({"version": "2.164.0", "notification_type": "idle_prompt"})",
         Kind::waitingForInput},
        {Provider::codebuddy, "Notification", R"({"version": "2.164.0"})", unsupported},
        {Provider::codebuddy, "FinalStop", R"({"version": "2.164.0", "final_stop_reason": "completed"})",
         Kind::turnEnded},
        {Provider::codebuddy, "FinalStop", R"({"version": "2.164.0", "final_stop_reason": "cancelled"})",
         Kind::aborted},
        {Provider::codebuddy, "FinalStop", R"({"version": "2.164.0", "final_stop_reason": "interrupted"})",
         Kind::aborted},
        {Provider::codebuddy, "FinalStop", R"({"version": "2.164.0", "final_stop_reason": "failed"})",
         Kind::failed},
        {Provider::codebuddy, "FinalStop", R"({"version": "2.164.0", "final_stop_reason": "error"})",
         unsupported},
        {Provider::codebuddy, "FinalStop", R"({"version": "2.164.0", "final_stop_reason": true})",
         unsupported},
        {Provider::codebuddy, "FinalStop", R"({"version": "2.164.0"})", unsupported},
        {Provider::codebuddy, "Stop", R"({"version": "2.164.0"})", unsupported},
        {Provider::codebuddy, "SessionStart", R"({"version": "2.164.0"})", unsupported},
    });
}

TEST(AgentHookProjectionKind, CodeBuddyOnlyFromItsSupportedReleaseAndMainTurn)
{
    // SessionEnd needs no sub-type key, so these rows vary only the conditions common to the
    // provider's events. The version must be exactly the string "2.164.0"; a shorter form, a
    // leading space or a number fails. agent_id must be absent. Each of the two flags may be
    // absent or the literal false, while 0, null or the text "false" is refused.
    expectRows({
        {Provider::codebuddy, "SessionEnd", "{}", unsupported},
        {Provider::codebuddy, "SessionEnd", R"({"version": "2.164.1"})", unsupported},
        {Provider::codebuddy, "SessionEnd", R"({"version": "2.164"})", unsupported},
        {Provider::codebuddy, "SessionEnd", R"({"version": " 2.164.0"})", unsupported},
        {Provider::codebuddy, "SessionEnd", R"({"version": 2.164})", unsupported},
        {Provider::codebuddy, "SessionEnd", R"({"version": null})", unsupported},
        {Provider::codebuddy, "SessionEnd", R"({"version": "2.164.0", "agent_id": null})", unsupported},
        {Provider::codebuddy, "SessionEnd", R"({"version": "2.164.0", "agent_id": "a"})", unsupported},
        {Provider::codebuddy, "SessionEnd", R"({"version": "2.164.0", "is_internal_continuation": false})",
         Kind::sessionEnded},
        {Provider::codebuddy, "SessionEnd", R"({"version": "2.164.0", "is_internal_continuation": true})",
         unsupported},
        {Provider::codebuddy, "SessionEnd", R"({"version": "2.164.0", "is_internal_continuation": 0})",
         unsupported},
        {Provider::codebuddy, "SessionEnd", R"({"version": "2.164.0", "is_internal_continuation": null})",
         unsupported},
        {Provider::codebuddy, "SessionEnd", R"({"version": "2.164.0", "is_internal_continuation": "false"})",
         unsupported},
        {Provider::codebuddy, "SessionEnd", R"({"version": "2.164.0", "is_truncation_recovery": false})",
         Kind::sessionEnded},
        {Provider::codebuddy, "SessionEnd", R"({"version": "2.164.0", "is_truncation_recovery": true})",
         unsupported},
        {Provider::codebuddy, "SessionEnd", R"({"version": "2.164.0", "is_truncation_recovery": null})",
         unsupported},
    });
}

TEST(AgentHookProjectionKind, StatusLineOnlyFromClaudeCode)
{
    // The same well-formed payload goes to every provider, so a refusal can only come from the
    // provider and not from the data.
    constexpr auto statusLine =
        R"({"rate_limits": {"five_hour": {"used_percentage": 1, "resets_at": 1767225600}}})";
    expectRows({{Provider::claude, "statusline", statusLine, Kind::quota}});
    // Walks the enum rather than a fixed list, so a newly added provider is expected to refuse the
    // status line until this test says otherwise.
    for (const auto provider : allCases<Provider>()) {
        if (provider != Provider::claude)
            expectRows({{provider, "statusline", statusLine, unsupported}});
    }
}

TEST(AgentHookProjectionKind, EveryAcceptedEventNameHasAKind)
{
    // The sub-type keys every table consults, each with a value that yields a kind.
    constexpr auto input =
        R"({"version": "2.164.0", "notification_type": "idle_prompt", "status": "completed",
                               "final_stop_reason": "completed"})";
    // The names come from the library, so a name added there is tested without touching this file.
    // If it depends on a sub-type key that the shared input lacks, the projection throws and the
    // key has to be added above.
    for (const auto provider : allCases<Provider>()) {
        for (const auto event : events(provider)) {
            SCOPED_TRACE(std::string(rawValue(provider)) + " " + std::string(event));
            EXPECT_NO_THROW(projectWithSession(input, provider, event));
        }
    }
}

TEST(AgentHookProjectionKind, KindsEachProviderCanSend)
{
    // Must hold an entry for each provider: the lookup below uses at, which throws for a missing
    // one.
    const std::map<Provider, std::set<Kind>> sent{
        {Provider::claude,
         {Kind::sessionStarted, Kind::running, Kind::waitingForPermission, Kind::waitingForInput,
          Kind::turnEnded, Kind::failed, Kind::sessionEnded, Kind::quota}},
        {Provider::cursor,
         {Kind::sessionStarted, Kind::turnEnded, Kind::aborted, Kind::failed, Kind::sessionEnded}},
        {Provider::qwen,
         {Kind::sessionStarted, Kind::running, Kind::waitingForPermission, Kind::waitingForInput,
          Kind::turnEnded, Kind::failed, Kind::sessionEnded}},
        {Provider::qoder, {Kind::sessionStarted, Kind::turnEnded, Kind::failed, Kind::sessionEnded}},
        {Provider::kimi, {Kind::running, Kind::aborted, Kind::failed}},
        {Provider::codebuddy,
         {Kind::waitingForPermission, Kind::waitingForInput, Kind::turnEnded, Kind::aborted, Kind::failed,
          Kind::sessionEnded}},
    };
    for (const auto provider : allCases<Provider>()) {
        // Compares all pairs, so produces must also return false where a kind is not listed.
        // Cursor, for instance, has no running kind, and only Claude Code has quota.
        for (const auto kind : allCases<Kind>()) {
            EXPECT_EQ(AgentHookProjection::produces(provider, kind), sent.at(provider).contains(kind))
                << rawValue(provider) << " " << rawValue(kind);
        }
    }
}

TEST(AgentHookProjectionKind, AcceptedEventNames)
{
    // These predicates see only the provider and the name, never the input. Cursor's "stop"
    // therefore counts as accepted here, although projecting it without a usable status still
    // fails.
    const struct
    {
        Provider provider;
        const char* event;
        bool accepted;
        // Expected result of isStatusLine. It holds only for Claude Code with the exact lower-case
        // name; "StatusLine" is neither a status line nor an accepted event.
        bool statusLine;
    } rows[]{
        {Provider::claude, "statusline", true, true},   {Provider::qwen, "statusline", false, false},
        {Provider::cursor, "statusline", false, false}, {Provider::claude, "StatusLine", false, false},
        {Provider::cursor, "stop", true, false},        {Provider::cursor, "Stop", false, false},
        {Provider::kimi, "Interrupt", true, false},     {Provider::codebuddy, "Stop", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(rawValue(row.provider)) + " " + row.event);
        EXPECT_EQ(AgentHookProjection::acceptsEvent(row.provider, row.event), row.accepted);
        EXPECT_EQ(AgentHookProjection::isStatusLine(row.provider, row.event), row.statusLine);
    }
}

} // namespace agentHookProjectionKindTest
