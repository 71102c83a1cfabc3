/*
 * Checks how a claude status line sample turns into a quota envelope with rate limit windows. The
 * helpers build the JSON text from fragments, projectText projects it, and the tests compare the
 * windows that remain. An unusable window is skipped while another one is usable; if none remains,
 * the whole sample fails with invalidInput. Reset times go in as Unix seconds and come out on the
 * envelope's own scale, which counts from 2001-01-01 UTC.
 */
#include "HookFailureAssertions.h"
#include "ProjectionInput.h"
#include "hooksupport/AgentHookProjection.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace agentHookStatusLineTest {

using namespace ferrolune;
using Name = AgentHookRateWindow::Name;

namespace {

constexpr double newYear = 1767225600;     // 2026-01-01 00:00:00 UTC, Unix time
// One hour before the new year, so a reset at newYear lies in the future. It must name the same
// moment as testNow, since a reset at unixNow + 1 is expected back as testNow + 1.
constexpr double unixNow = newYear - 3600; // the test clock
constexpr double yearAndADay = 366 * 86400;

// Both values are pasted in as raw JSON, not quoted, so a caller can also pass true, null, 1e300
// or a quoted string to build a malformed window.
std::string window(const char* key, const std::string& used, const std::string& resets)
{
    return "\"" + std::string(key) + R"(": {"used_percentage": )" + used + R"(, "resets_at": )" + resets +
           "}";
}

std::string statusLine(const std::vector<std::string>& windows)
{
    std::string limits;
    for (const auto& entry : windows)
        limits += (limits.empty() ? "" : ", ") + entry;
    return R"({"session_id": "s-1", "model": {"id": "m"}, "rate_limits": {)" + limits + "}}";
}

// Dumping a double keeps a fraction, so newYear is written as 1767225600.0. The samples with
// literal text cover the integer spelling.
std::string number(double value)
{
    return nlohmann::json(value).dump();
}

struct Row
{
    const char* name;
    std::string input;
    std::vector<AgentHookRateWindow> windows; // empty: the sample is refused
};

} // namespace

TEST(AgentHookStatusLine, KeepsUsableWindowsInFixedOrder)
{
    // The expected reset is newYear on the envelope's scale: 1767225600 less 978307200, the Unix
    // time of 2001-01-01, gives 788918400.
    const auto newYearWindow = [](Name name, double used) {
        return AgentHookRateWindow{name, used, 788918400};
    };
    const auto soon = number(newYear);
    // The five-hour and seven-day percentages must lie within 0 to 100, both ends included, while
    // the spend limit may go far beyond: 1000000 is kept. A reset must be later than now and at
    // most 366 days ahead, so exactly yearAndADay passes and one second more does not. The output
    // order is fixed, whatever the input order, and the key fiveHour is not taken for five_hour.
    const Row rows[]{
        {"five-hour window resetting at the new year",
         statusLine({window("five_hour", "42", soon)}),
         {newYearWindow(Name::fiveHour, 42)}},
        {"over-full seven-day window skipped",
         statusLine({window("five_hour", "42", soon), window("seven_day", "101", soon)}),
         {newYearWindow(Name::fiveHour, 42)}},
        {"all three, listed backwards",
         statusLine({window("spend_limit", "250000", soon), window("seven_day", "0", soon),
                     window("five_hour", "100", soon)}),
         {newYearWindow(Name::fiveHour, 100), newYearWindow(Name::sevenDay, 0),
          newYearWindow(Name::spendLimit, 250000)}},
        {"fractions and negative zero",
         statusLine({window("five_hour", "12.5", soon), window("seven_day", "-0.0", soon)}),
         {newYearWindow(Name::fiveHour, 12.5), newYearWindow(Name::sevenDay, -0.0)}},
        {"percentages outside their ranges or not numbers",
         statusLine({window("five_hour", "100.0001", soon), window("seven_day", "-1", soon),
                     window("spend_limit", "1000000", soon)}),
         {newYearWindow(Name::spendLimit, 1000000)}},
        {"resets within the next 366 days",
         statusLine({window("five_hour", "1", number(unixNow + 1)),
                     window("seven_day", "2", number(unixNow + yearAndADay)),
                     window("spend_limit", "3", number(unixNow + yearAndADay + 1))}),
         {AgentHookRateWindow{Name::fiveHour, 1, testNow + 1},
          AgentHookRateWindow{Name::sevenDay, 2, testNow + yearAndADay}}},
        {"unknown windows ignored",
         statusLine({window("one_hour", "1", soon), window("five_hour", "2", soon), "\"fiveHour\": 3"}),
         {newYearWindow(Name::fiveHour, 2)}},
    };
    for (const auto& row : rows) {
        const auto envelope = projectText(row.input, AgentHookProvider::claude, "statusline");
        EXPECT_EQ(envelope.kind, AgentHookEventKind::quota) << row.name;
        EXPECT_EQ(envelope.rateLimits, row.windows) << row.name;
        EXPECT_TRUE(envelope.isValid(testNow, testNow - 300)) << row.name;
    }
}

TEST(AgentHookStatusLine, SampleWithoutUsableWindowIsRefused)
{
    const auto soon = number(newYear);
    // Each sample leaves no usable window. A reset equal to the clock already counts as past, and
    // numbers in quotes are not converted. The last samples lack the limits, or hold them in an
    // array or outside rate_limits, where they are not looked for.
    const std::string inputs[]{
        statusLine({window("five_hour", "42", number(unixNow - 60))}),
        statusLine({window("five_hour", "42", number(unixNow))}),
        statusLine({window("five_hour", "42", number(unixNow + yearAndADay + 1))}),
        statusLine({window("five_hour", "42", "1e300")}),
        statusLine({window("five_hour", "42", "\"2026-01-01T00:00:00Z\"")}),
        statusLine({window("five_hour", "42", "true")}),
        statusLine({window("five_hour", "42", "null")}),
        statusLine({window("five_hour", "\"42\"", soon)}),
        statusLine({window("five_hour", "true", soon)}),
        statusLine({window("five_hour", "null", soon)}),
        statusLine({window("seven_day", "101", soon)}),
        statusLine({R"("five_hour": 42)", R"("seven_day": [42])", R"("spend_limit": null)"}),
        statusLine({R"("five_hour": {"resets_at": 1767225600})"}),
        statusLine({R"("five_hour": {"used_percentage": 42})"}),
        statusLine({}),
        R"({"session_id": "s-1"})",
        R"({"session_id": "s-1", "rate_limits": null})",
        R"({"session_id": "s-1", "rate_limits": [{"five_hour": {"used_percentage": 1, "resets_at": 1767225600}}]})",
        R"({"session_id": "s-1", "five_hour": {"used_percentage": 1, "resets_at": 1767225600}})",
    };
    for (const auto& input : inputs) {
        EXPECT_TRUE(failsWith([&] { projectText(input, AgentHookProvider::claude, "statusline"); },
                              AgentHookFailure::Case::invalidInput))
            << input;
    }
}

TEST(AgentHookStatusLine, NeedsNoSession)
{
    // Quota needs no session: without session_id the envelope stays valid and its sessionID is
    // empty.
    const auto envelope =
        projectText(R"({"rate_limits": {"seven_day": {"used_percentage": 5, "resets_at": 1767225600}}})",
                    AgentHookProvider::claude, "statusline");
    EXPECT_EQ(envelope.sessionID, std::nullopt);
    EXPECT_EQ(envelope.rateLimits.size(), 1u);
    EXPECT_TRUE(envelope.isValid(testNow, testNow - 300));
}

} // namespace agentHookStatusLineTest
