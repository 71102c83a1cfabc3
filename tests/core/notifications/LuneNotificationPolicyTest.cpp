#include "core/notifications/LuneNotificationPolicy.h"

#include "tests/core/notifications/NotificationTestSupport.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace luneNotificationPolicyTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;
using Kind = LuneNotificationKind;
using Decision = LuneNotificationDecision;

namespace {

const Instant now = notificationNoon;
const Instant started = now - 3600;

struct Situation
{
    LuneNotificationPreferences preferences;
    LuneNotificationLedger ledger;
    bool authorized = true;

    Situation()
    {
        preferences.enabled = true;
        preferences.quietEnabled = false;
        ledger.hasBaseline = true;
        ledger.observationStartedAt = started;
    }

    Decision decide(const LuneNotificationEvent& event) const
    {
        return LuneNotificationPolicy::decision(event, preferences, ledger, authorized, now, utcCalendar());
    }
};

LuneNotificationEvent session(Instant at)
{
    return notificationEvent(Kind::completed, u"s"_s, at);
}

LuneNotificationEvent reminder(Instant at)
{
    return notificationEvent(Kind::continuityDue, u"r"_s, at);
}

TEST(LuneNotificationPolicy, RulesInOrder)
{
    struct Case
    {
        const char* name;
        LuneNotificationEvent event;
        std::function<void(Situation&)> change;
        Decision expected;
    };
    const Case cases[] = {
        {"fresh session event", session(now - 60), {}, Decision::deliver},
        {"demo", {Kind::completed, u"s"_s, u"1"_s, now - 60, true}, {}, Decision::ignore},
        {"no source", notificationEvent(Kind::completed, u""_s, now), {}, Decision::ignore},
        {"no occurrence", notificationEvent(Kind::completed, u"s"_s, now, u""_s), {}, Decision::ignore},
        {"4096-byte source",
         notificationEvent(Kind::completed, QString(4096, u'x'), now),
         {},
         Decision::deliver},
        {"4097-byte source",
         notificationEvent(Kind::completed, QString(4097, u'x'), now),
         {},
         Decision::ignore},
        {"4098 bytes of 中",
         notificationEvent(Kind::completed, QString(1366, u'中'), now),
         {},
         Decision::ignore},
        {"4097-byte occurrence",
         notificationEvent(Kind::completed, u"s"_s, now, QString(4097, u'x')),
         {},
         Decision::ignore},
        {"not a moment", session(NAN), {}, Decision::ignore},
        {"one second ahead", session(now + 1), {}, Decision::ignore},
        {"exactly now", session(now), {}, Decision::deliver},
        {"already consumed", session(now),
         [](Situation& s) { s.ledger.consumed.insert(session(now).key(), now); }, Decision::ignore},
        {"consumed while switched off", session(now),
         [](Situation& s) {
             s.ledger.consumed.insert(session(now).key(), now);
             s.preferences.enabled = false;
         },
         Decision::ignore},
        {"no baseline", session(now - 60), [](Situation& s) { s.ledger.hasBaseline = false; },
         Decision::consume},
        {"reminder without baseline", reminder(now - 60), [](Situation& s) { s.ledger.hasBaseline = false; },
         Decision::deliver},
        {"a second before observation", session(started - 1), {}, Decision::consume},
        {"at the start of observation", session(started), {}, Decision::deliver},
        {"reminder before observation", reminder(started - 86400 * 7), {}, Decision::deliver},
        {"notifications off", session(now), [](Situation& s) { s.preferences.enabled = false; },
         Decision::consume},
        {"kind off", session(now), [](Situation& s) { s.preferences.completed = false; }, Decision::consume},
        {"idle projects follow reminders", notificationEvent(Kind::idleProjects, u"idle-projects"_s, now),
         [](Situation& s) { s.preferences.continuityDue = false; }, Decision::consume},
        {"86400 s old", session(now - 86400), [](Situation& s) { s.ledger.observationStartedAt.reset(); },
         Decision::deliver},
        {"86401 s old", session(now - 86401), [](Situation& s) { s.ledger.observationStartedAt.reset(); },
         Decision::consume},
        {"not authorized", session(now), [](Situation& s) { s.authorized = false; },
         Decision::deferUntilAllowed},
        {"quiet start 1440", session(now), [](Situation& s) { s.preferences.quietStartMinute = 1440; },
         Decision::deferUntilAllowed},
        {"quiet hours", session(now),
         [](Situation& s) {
             s.preferences.quietEnabled = true;
             s.preferences.quietStartMinute = 11 * 60;
             s.preferences.quietEndMinute = 13 * 60;
         },
         Decision::deferUntilAllowed},
    };
    for (const Case& c : cases) {
        Situation situation;
        if (c.change)
            c.change(situation);
        EXPECT_EQ(situation.decide(c.event), c.expected) << c.name;
    }
}

} // namespace

} // namespace luneNotificationPolicyTest
