/*
 * Covers how the ledger of consumed notification keys ages, what happens to an event whose key has
 * been dropped, and the ledger's JSON form. Ageing takes the set of keys still present and the
 * current time: it refreshes old entries that are present and removes absent ones past a limit.
 * The policy must then still keep a forgotten old event from being shown.
 */
#include "core/notifications/LuneNotificationLedger.h"

#include "core/notifications/LuneNotificationPolicy.h"
#include "tests/core/notifications/NotificationTestSupport.h"

#include <gtest/gtest.h>

namespace luneNotificationLedgerTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;
using Kind = LuneNotificationKind;

namespace {

const Instant now = notificationNoon;
const Instant hour = 3600;

TEST(LuneNotificationLedgerAgeing, RenewsPresentKeysAndForgetsLongAbsentOnes)
{
    struct Case
    {
        const char* name;
        Instant consumedAt;
        bool present;
        std::optional<Instant> after;
    };
    // Absent keys survive up to and including 72 hours. Present ones are never dropped, but their
    // time moves to `now` only once they are old enough: 25 hours is renewed, 23 hours is left
    // alone.
    const Case cases[] = {
        {"absent 73 h", now - 73 * hour, false, std::nullopt},
        {"absent 72 h", now - 72 * hour, false, now - 72 * hour},
        {"absent 23 h", now - 23 * hour, false, now - 23 * hour},
        {"present 73 h", now - 73 * hour, true, now},
        {"present 25 h", now - 25 * hour, true, now},
        {"present 23 h", now - 23 * hour, true, now - 23 * hour},
    };
    for (const Case& c : cases) {
        LuneNotificationLedger ledger;
        ledger.consumed.insert(u"k"_s, c.consumedAt);
        ledger.age(c.present ? QSet<QString>{u"k"_s} : QSet<QString>{}, now);
        // -1 marks a missing key here, which works because no row consumes at that time.
        EXPECT_EQ(ledger.consumed.value(u"k"_s, -1) != -1, c.after.has_value()) << c.name;
        if (c.after) {
            EXPECT_EQ(ledger.consumed.value(u"k"_s), *c.after) << c.name;
        }
    }
}

TEST(LuneNotificationLedgerAgeing, ASessionEventThatReturnsAfterBeingForgottenIsNotShown)
{
    LuneNotificationPreferences preferences;
    preferences.enabled = true;
    preferences.quietEnabled = false;
    LuneNotificationLedger ledger;
    ledger.hasBaseline = true;
    // Ended 74 hours ago and consumed 73 hours ago, so the entry is just past the 72 hours an
    // absent key is kept.
    const LuneNotificationEvent ended = notificationEvent(Kind::completed, u"s"_s, now - 74 * hour);
    ledger.consumed.insert(ended.key(), now - 73 * hour);
    ledger.age({}, now);
    // Makes sure the decision below cannot come from the ledger entry.
    ASSERT_FALSE(ledger.consumed.contains(ended.key()));
    EXPECT_EQ(LuneNotificationPolicy::decision(ended, preferences, ledger, true, now, utcCalendar()),
              LuneNotificationDecision::consume);
}

TEST(LuneNotificationLedgerCoding, RoundTripsAndLeavesOutAMissingStart)
{
    LuneNotificationLedger ledger;
    ledger.consumed.insert(u"ferrolune.notification.a"_s, 12.5);
    // observationStartedAt is unset and must not appear at all, not even as null.
    EXPECT_EQ(dumpJson(encodeJson(ledger)),
              R"({"consumed":{"ferrolune.notification.a":12.5},"hasBaseline":false,"schemaVersion":1})");
    ledger.hasBaseline = true;
    // Like 12.5, exactly representable in binary, so the comparison after the round trip can be
    // exact.
    ledger.observationStartedAt = -3.25;
    EXPECT_EQ(decodeJson<LuneNotificationLedger>(encodeJson(ledger)), ledger);
}

} // namespace

} // namespace luneNotificationLedgerTest
