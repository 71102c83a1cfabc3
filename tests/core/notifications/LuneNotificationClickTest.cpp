/*
 * Checks what a click on a notification opens and how the system's permission is described. A
 * click carries an identifier and loose user info fields; it yields a target only if the fields
 * belong to that identifier and the ledger has the key as consumed. The permission test maps each
 * status and its two flags to an English label and to whether alerts get through.
 */
#include "core/notifications/LuneNotificationClick.h"

#include "core/notifications/LuneNotificationAuthorization.h"
#include "core/notifications/LuneNotificationEvent.h"
#include "tests/core/storage/ScopedLanguage.h"

#include <gtest/gtest.h>

namespace luneNotificationClickTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;
using Kind = LuneNotificationKind;

namespace {

TEST(LuneNotificationClick, OpensOnlyAConsumedKeyOfItsOwnUserInfo)
{
    // One byte per character in UTF-8, so this is 4096 bytes, the longest source the table expects
    // to be accepted.
    const QString wide(4096, u'x');
    const LuneNotificationEvent delivered{Kind::continuityDue, u"record-1"_s, u"86400.0|none"_s, 0, false};
    const LuneNotificationEvent wideSource{Kind::completed, wide, u"1"_s, 0, false};
    LuneNotificationLedger ledger;
    // Both accepted rows depend on these entries; "not in the ledger" has consistent fields too
    // and is refused for want of one.
    ledger.consumed.insert(delivered.key(), 1);
    ledger.consumed.insert(wideSource.key(), 1);
    const LuneNotificationTarget target{Kind::continuityDue, u"record-1"_s};
    struct Case
    {
        const char* name;
        QString identifier;
        // An empty optional stands for a field that is absent from the user info. The kind is a
        // plain string so that a row can carry a word that names no kind.
        std::optional<QString> kind, sourceID, occurrenceID;
        std::optional<LuneNotificationTarget> expected;
    };
    // The refused variants of "delivered" each change a single field and keep its identifier, so
    // each field is shown to matter by itself.
    const Case cases[] = {
        {"delivered", delivered.key(), u"continuityDue"_s, u"record-1"_s, u"86400.0|none"_s, target},
        {"unknown kind", delivered.key(), u"reminder"_s, u"record-1"_s, u"86400.0|none"_s, std::nullopt},
        {"no kind", delivered.key(), std::nullopt, u"record-1"_s, u"86400.0|none"_s, std::nullopt},
        {"no occurrence", delivered.key(), u"continuityDue"_s, u"record-1"_s, std::nullopt, std::nullopt},
        {"altered source", delivered.key(), u"continuityDue"_s, u"record-2"_s, u"86400.0|none"_s,
         std::nullopt},
        {"not in the ledger", LuneNotificationEvent{Kind::completed, u"s"_s, u"1"_s, 0, false}.key(),
         u"completed"_s, u"s"_s, u"1"_s, std::nullopt},
        {"4096-byte source", wideSource.key(), u"completed"_s, wide, u"1"_s,
         LuneNotificationTarget{Kind::completed, wide}},
        {"4097-byte source", wideSource.key(), u"completed"_s, wide + u'x', u"1"_s, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LuneNotificationClick::target(c.identifier, c.kind, c.sourceID, c.occurrenceID, ledger),
                  c.expected)
            << c.name;
}

TEST(LuneNotificationAuthorization, LabelsAndWhetherAlertsGetThrough)
{
    using Status = LuneNotificationAuthorization::Status;
    struct Case
    {
        LuneNotificationAuthorization authorization;
        QString label;
        bool allows;
    };
    // The labels are compared as English text, so the language has to stay fixed until the loop is
    // done.
    const ScopedLanguage english(LuneLanguage::english);
    // The first flag decides for authorized: true allows alerts even with the second false, and
    // false blocks them even with the second true. Provisional and ephemeral allow alerts with
    // both flags false, while notDetermined, denied and unknown refuse with both true.
    const Case cases[] = {
        {{Status::notDetermined, true, true}, u"Not authorized"_s, false},
        {{Status::denied, true, true}, u"Notifications are disabled in system settings"_s, false},
        {{Status::authorized, true, false}, u"Authorized by the system"_s, true},
        {{Status::authorized, false, true}, u"Authorized, but system alerts are disabled"_s, false},
        {{Status::provisional, false, false}, u"Quiet notifications are allowed"_s, true},
        {{Status::ephemeral, false, false}, u"Notifications are temporarily allowed"_s, true},
        {{Status::serviceMissing, false, false}, u"No notification service was found"_s, false},
        {{Status::unknown, true, true}, u"System permission is unknown"_s, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.authorization.label(), c.label);
        EXPECT_EQ(c.authorization.allowsAlerts(), c.allows) << c.label.toStdString();
    }
}

} // namespace

} // namespace luneNotificationClickTest
