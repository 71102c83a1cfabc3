/*
 * Pins down the JSON form of the workspace archive with its records and preferences. Two valid
 * texts serve as the base: they are decoded and encoded again, changed one field at a time through
 * expectDecoding, and joined into a whole archive that is then damaged. Reading is strict about
 * required keys and types but leaves the range of the hours to others.
 */
#include "core/continuity/WorkspaceArchive.h"

#include "tests/core/json/FieldChange.h"

#include <gtest/gtest.h>

namespace workspaceArchiveTest {

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

// The three times end in .5, .25 and .75, which a double holds exactly, so they can be compared
// without tolerance.
const char* const recordText = R"({
    "id": "r1", "title": "T", "goal": "G", "lastProgress": "P",
    "decisions": ["d"], "pendingItems": ["p"], "sourceSessionIDs": ["s"],
    "evidence": "userConfirmed", "state": "snoozed",
    "savedAt": 100.5, "lastProgressAt": 90.25, "remindAt": 200.75, "isDemo": false
})";

// The hours 25 and -1 lie outside the day, yet this text must decode; the tests on ranges below
// build on that.
const char* const preferencesText =
    R"({"remindersEnabled": false, "quietHoursEnabled": true, "quietStartHour": 25, "quietEndHour": -1})";

TEST(WorkspaceArchive, NewArchiveHoldsVersionOneAndDefaultPreferences)
{
    const auto json = encodeJson(WorkspaceArchive{});
    // Both sides are parsed JSON, so spacing doesn't matter. A changed default or a new key that
    // is always written fails here.
    EXPECT_EQ(json, parseJson(R"({"schemaVersion": 1, "records": [], "preferences": {
        "remindersEnabled": true, "quietHoursEnabled": true, "quietStartHour": 22, "quietEndHour": 9}})"));
}

TEST(WorkspaceArchive, RecordReadsEveryFieldAndWritesItBackUnchanged)
{
    const auto record = decodeJson<ContinuityRecord>(parseJson(recordText));
    EXPECT_EQ(record.state, ContinuityRecord::State::snoozed);
    EXPECT_EQ(record.evidence, EvidenceKind::userConfirmed);
    EXPECT_EQ(record.remindAt, 200.75);
    EXPECT_EQ(record.sourceSessionIDs, QStringList{u"s"_s});
    EXPECT_EQ(encodeJson(record), parseJson(recordText));

    // Equality has to take savedAt into account, or the comparisons of whole records would
    // overlook a change in it.
    auto later = record;
    later.savedAt += 1;
    EXPECT_NE(later, record);
}

TEST(WorkspaceArchive, ARecordWithoutReminderOmitsTheKeyAndEmptyListsStay)
{
    ContinuityRecord record;
    record.id = u"r"_s;
    const auto json = encodeJson(record);
    EXPECT_FALSE(json.contains("remindAt"));
    // A missing list makes decoding fail, so an empty one must be written as [] for the record to
    // be readable again.
    for (const char* list : {"decisions", "pendingItems", "sourceSessionIDs"})
        EXPECT_EQ(json.at(list), Json::array()) << list;
    EXPECT_EQ(decodeJson<ContinuityRecord>(json), record);
}

class ContinuityRecordFields : public ::testing::TestWithParam<FieldChange>
{};

TEST_P(ContinuityRecordFields, DecodeOnlyWithEveryRequiredKeyOfTheRightType)
{
    expectDecoding<ContinuityRecord>(parseJson(recordText), GetParam());
}

// The second value is JSON text and the last says whether the record must still decode. Only the
// reminder time is optional. State names are matched exactly, so "Active" fails, and times must be
// numbers, not date strings. An unknown key does no harm.
INSTANTIATE_TEST_SUITE_P(
    Changes, ContinuityRecordFields,
    ::testing::Values(FieldChange{"remindAt", nullptr, true}, FieldChange{"remindAt", "null", true},
                      FieldChange{"unknownKey", "1", true}, FieldChange{"decisions", nullptr, false},
                      FieldChange{"pendingItems", nullptr, false},
                      FieldChange{"sourceSessionIDs", nullptr, false},
                      FieldChange{"decisions", "null", false}, FieldChange{"state", R"("Active")", false},
                      FieldChange{"state", R"("archived")", false},
                      FieldChange{"evidence", R"("guessed")", false},
                      FieldChange{"savedAt", R"("2024-01-01")", false}, FieldChange{"isDemo", nullptr, false},
                      FieldChange{"remindAt", R"("soon")", false}));

class UserPreferencesFields : public ::testing::TestWithParam<FieldChange>
{};

// The defaults belong to a new archive: a stored one that lacks a setting is refused instead of
// being filled in.
TEST_P(UserPreferencesFields, HaveNoDefaultsWhenRead)
{
    expectDecoding<UserPreferences>(parseJson(preferencesText), GetParam());
}

// Types aren't converted: 1 is not taken for true, and 22.5 is not rounded to an hour. A whole
// number such as -3 passes, since the range is not checked here.
INSTANTIATE_TEST_SUITE_P(Changes, UserPreferencesFields,
                         ::testing::Values(FieldChange{"quietEndHour", nullptr, false},
                                           FieldChange{"quietStartHour", nullptr, false},
                                           FieldChange{"remindersEnabled", "null", false},
                                           FieldChange{"quietHoursEnabled", "1", false},
                                           FieldChange{"quietStartHour", "22.5", false},
                                           FieldChange{"quietStartHour", "-3", true}));

// Values are neither clamped nor replaced on reading. ReminderPolicy deals with them later by
// treating such hours as no quiet hours.
TEST(WorkspaceArchive, HoursOutsideTheDayAreKeptAsStored)
{
    const auto preferences = decodeJson<UserPreferences>(parseJson(preferencesText));
    EXPECT_EQ(preferences.quietStartHour, 25);
    EXPECT_EQ(preferences.quietEndHour, -1);
    EXPECT_FALSE(preferences.remindersEnabled);
}

TEST(WorkspaceArchive, OneBadRecordOrPreferenceFailsTheWholeArchive)
{
    // Contains the same record twice under one id, so decoding does not look for duplicates.
    const auto valid = parseJson(std::string(R"({"schemaVersion": 1, "records": [)") + recordText + ", " +
                                 recordText + R"(], "preferences": )" + preferencesText + "}");
    // Proves that the base is valid, so each exception below comes from the one change made to a
    // copy of it.
    EXPECT_EQ(decodeJson<WorkspaceArchive>(valid).records.size(), 2);

    auto badRecord = valid;
    // The second record is the damaged one: a good first record must not lead to a partly read
    // archive.
    badRecord["records"][1]["state"] = "paused";
    EXPECT_THROW(decodeJson<WorkspaceArchive>(badRecord), JsonDecodeError);

    auto badPreferences = valid;
    badPreferences["preferences"].erase("quietEndHour");
    EXPECT_THROW(decodeJson<WorkspaceArchive>(badPreferences), JsonDecodeError);

    auto noVersion = valid;
    // A missing version is an error and is not taken to mean version 1.
    noVersion.erase("schemaVersion");
    EXPECT_THROW(decodeJson<WorkspaceArchive>(noVersion), JsonDecodeError);
}

} // namespace

} // namespace workspaceArchiveTest
