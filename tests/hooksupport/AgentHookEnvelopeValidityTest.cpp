/*
 * Pins the rules by which isValid(now, notBefore) accepts an envelope, apart from its JSON form.
 * Every case starts from one valid running event, applies a change and compares the Boolean
 * result. The current time is a constant, so limits can be tested exactly, often with one case on
 * the limit and one just past it. The tables cover the record's own fields, its receive time, its
 * identifiers and the windows of quota events.
 */
#include "hooksupport/AgentHookEnvelope.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace agentHookEnvelopeValidityTest {

using namespace ferrolune;
using Name = AgentHookRateWindow::Name;

namespace {

// Counts seconds from the start of 2001, not from the Unix epoch: 9131 days of 86400 s.
constexpr Instant now = 788918400; // 2026-01-01 00:00:00 UTC
constexpr double day = 86400;
// A UUID, eight number signs and a decimal number. This form is accepted as a turn ID for qwen and
// refused for claude.
constexpr auto qwenPromptID = "5f0c8a8e-3b1a-4d2e-9c6f-1a2b3c4d5e6f########12";

// The baseline has to be valid as it stands, otherwise cases expecting false would pass for the
// wrong reason. The first case of RecordFields checks exactly that.
AgentHookEnvelope running()
{
    AgentHookEnvelope envelope;
    envelope.provider = AgentHookProvider::claude;
    envelope.generation = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    envelope.receiptID = "0F6A3B2C-1D4E-4F5A-8B6C-7D8E9FA0B1C2";
    envelope.receivedAt = now;
    envelope.kind = AgentHookEventKind::running;
    envelope.sessionID = "session-1";
    return envelope;
}

// resetsIn counts from now, which is also the receive time in running(), so 0 means a reset at the
// moment of receipt. The defaults, 42 percent and one hour ahead, are valid for all three window
// names.
AgentHookRateWindow window(Name name, double used = 42, double resetsIn = 3600)
{
    return {name, used, now + resetsIn};
}

struct Case
{
    const char* name;
    std::function<void(AgentHookEnvelope&)> change;
    bool valid;
    // This default coincides with the 300 s lifetime. A case meant to test the lifetime alone has
    // to move the bound further back, as the 300.5 s case does with now - 400.
    Instant notBefore = now - 300;
};

// Sets the kind together with the windows because a window on a turnEnded event is refused. The
// session of running() stays unless the case removes it.
void asQuota(AgentHookEnvelope& envelope, std::vector<AgentHookRateWindow> windows)
{
    envelope.kind = AgentHookEventKind::quota;
    envelope.rateLimits = std::move(windows);
}

void expectCases(const std::vector<Case>& cases)
{
    for (const auto& c : cases) {
        auto envelope = running();
        c.change(envelope);
        EXPECT_EQ(envelope.isValid(now, c.notBefore), c.valid) << c.name;
    }
}

} // namespace

TEST(AgentHookEnvelopeValidity, RecordFields)
{
    // UUIDs may be written in either letter case but need their hyphens: the refused receipt has
    // the same digits as the valid one with the hyphens taken out.
    expectCases({
        {"a running event with a session", [](auto&) {}, true},
        {"schema version 2", [](auto& e) { e.schemaVersion = 2; }, false},
        {"lower-case generation", [](auto& e) { e.generation = "e621e1f8-c36c-495a-93fc-0c247a3e6e5f"; },
         true},
        {"generation not a UUID", [](auto& e) { e.generation = "generation"; }, false},
        {"receipt not a UUID", [](auto& e) { e.receiptID = "0F6A3B2C1D4E4F5A8B6C7D8E9FA0B1C2"; }, false},
    });
}

TEST(AgentHookEnvelopeValidity, ReceiveTime)
{
    // The limits are inclusive: an age of 300 s, a lead of 1 s and a time equal to notBefore all
    // pass. NaN needs its own case because every ordered comparison with it is false, so a check
    // that only rejects "too old" or "too new" would let it through.
    expectCases({
        {"exactly the lifetime old", [](auto& e) { e.receivedAt = now - 300; }, true},
        {"half a second past the lifetime", [](auto& e) { e.receivedAt = now - 300.5; }, false, now - 400},
        {"one second ahead of the clock", [](auto& e) { e.receivedAt = now + 1; }, true},
        {"1.5 s ahead of the clock", [](auto& e) { e.receivedAt = now + 1.5; }, false},
        {"received at notBefore", [](auto&) {}, true, now},
        {"received 1 ms before notBefore", [](auto&) {}, false, now + 0.001},
        {"receive time NaN", [](auto& e) { e.receivedAt = NAN; }, false},
        {"receive time infinite", [](auto& e) { e.receivedAt = -INFINITY; }, false},
    });
}

TEST(AgentHookEnvelopeValidity, Identifiers)
{
    // Identifiers may have up to 128 characters, and a running event needs a session or a
    // conversation, either one being enough. An identifier that is set must be well formed even
    // when another would do, which is why "a/b" fails beside a valid session.
    expectCases({
        {"session of 128 letters", [](auto& e) { e.sessionID = std::string(128, 'a'); }, true},
        {"session of 129 letters", [](auto& e) { e.sessionID = std::string(129, 'a'); }, false},
        {"session with a space", [](auto& e) { e.sessionID = "session 1"; }, false},
        {"empty session", [](auto& e) { e.sessionID = ""; }, false},
        {"only a conversation", [](auto& e) { e.sessionID.reset(), e.conversationID = "c-1"; }, true},
        {"neither session nor conversation", [](auto& e) { e.sessionID.reset(); }, false},
        {"conversation with a slash", [](auto& e) { e.conversationID = "a/b"; }, false},
        {"source event id non-ASCII", [](auto& e) { e.sourceEventID = "évent"; }, false},
        {"source event id valid", [](auto& e) { e.sourceEventID = "ev_1:2.3-4"; }, true},
        {"Qwen prompt id for qwen",
         [](auto& e) { e.provider = AgentHookProvider::qwen, e.turnID = qwenPromptID; }, true},
        {"Qwen prompt id for claude", [](auto& e) { e.turnID = qwenPromptID; }, false},
        {"Qwen prompt id with 12a",
         [](auto& e) {
             // The part after the number signs must be digits to the very end, so "12a" is refused
             // although it starts with a number.
             e.provider = AgentHookProvider::qwen;
             e.turnID = "5f0c8a8e-3b1a-4d2e-9c6f-1a2b3c4d5e6f########12a";
         },
         false},
        {"Qwen prompt id without number",
         [](auto& e) {
             // At least one digit has to follow the number signs.
             e.provider = AgentHookProvider::qwen;
             e.turnID = "5f0c8a8e-3b1a-4d2e-9c6f-1a2b3c4d5e6f########";
         },
         false},
    });
}

TEST(AgentHookEnvelopeValidity, QuotaWindows)
{
    // A quota event needs no session and may carry no windows. Percentages run from 0 to 100
    // inclusive for fiveHour and sevenDay, while spendLimit may go far beyond 100. -0.0 passes
    // because it compares equal to 0. A reset must lie strictly after the receive time and at most
    // 366 days later, that limit included.
    expectCases({
        {"quota without session", [](auto& e) { e.sessionID.reset(), asQuota(e, {window(Name::fiveHour)}); },
         true},
        {"quota with no windows", [](auto& e) { asQuota(e, {}); }, true},
        {"quota of cursor",
         [](auto& e) { e.provider = AgentHookProvider::cursor, asQuota(e, {window(Name::fiveHour)}); },
         false},
        {"turn end with a window",
         [](auto& e) { e.kind = AgentHookEventKind::turnEnded, e.rateLimits = {window(Name::fiveHour)}; },
         false},
        {"three distinct windows",
         [](auto& e) {
             asQuota(e, {window(Name::fiveHour), window(Name::sevenDay), window(Name::spendLimit)});
         },
         true},
        {"two fiveHour windows",
         [](auto& e) {
             // A window name may occur once per event, even if both entries are equal.
             asQuota(e, {window(Name::fiveHour), window(Name::fiveHour)});
         },
         false},
        {"four windows",
         [](auto& e) {
             // Breaks two rules together, since sevenDay occurs twice in a list that is also
             // longer than three.
             asQuota(e, {window(Name::fiveHour), window(Name::sevenDay), window(Name::spendLimit),
                         window(Name::sevenDay)});
         },
         false},
        {"spendLimit at 250000", [](auto& e) { asQuota(e, {window(Name::spendLimit, 250000)}); }, true},
        {"spendLimit above its limit", [](auto& e) { asQuota(e, {window(Name::spendLimit, 1000000.5)}); },
         false},
        {"fiveHour at 100", [](auto& e) { asQuota(e, {window(Name::fiveHour, 100)}); }, true},
        {"fiveHour at 100.5", [](auto& e) { asQuota(e, {window(Name::fiveHour, 100.5)}); }, false},
        {"sevenDay at -1", [](auto& e) { asQuota(e, {window(Name::sevenDay, -1)}); }, false},
        {"sevenDay at -0", [](auto& e) { asQuota(e, {window(Name::sevenDay, -0.0)}); }, true},
        {"percentage NaN", [](auto& e) { asQuota(e, {window(Name::sevenDay, NAN)}); }, false},
        {"resets at the receive time", [](auto& e) { asQuota(e, {window(Name::fiveHour, 1, 0)}); }, false},
        {"resets 366 days later", [](auto& e) { asQuota(e, {window(Name::fiveHour, 1, 366 * day)}); }, true},
        {"resets 366 days and 1 s later",
         [](auto& e) { asQuota(e, {window(Name::fiveHour, 1, 366 * day + 1)}); }, false},
        {"an invalid window after a valid one",
         [](auto& e) {
             // The bad window comes second so that a check stopping after the first would be
             // caught. Its reset time is now + NaN, which is NaN.
             asQuota(e, {window(Name::fiveHour), window(Name::sevenDay, 1, NAN)});
         },
         false},
    });
}

} // namespace agentHookEnvelopeValidityTest
