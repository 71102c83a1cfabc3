/*
 * Pins the saved form of the interface configuration and what it accepts, from views and from the
 * file. Expected texts are made by replacing one piece of the default JSON, so a test states only
 * what differs from the defaults. The path from a view runs through withField, encoded, decode and
 * toVariantMap, and a table with one row per field drives it. Types are checked when a field is
 * set or decoded, whereas the ranges of the setting rules are checked apart, by passesLoadChecks.
 */
#include "app/store/LuneUIConfiguration.h"

#include "SettingsFixture.h"
#include "app/store/LuneUISettingRule.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <type_traits>
#include <utility>

namespace ferrolune::test::luneUIConfigurationTest {
namespace {

using namespace Qt::StringLiterals;

QByteArray bytes(const std::string& text)
{
    return QByteArray::fromStdString(text);
}

// One row per field: a value a view sets, the text that replaces the field's default in the
// file (or, for an optional, the text it is written after), and what views read back.
struct FieldCase
{
    // Also the key under which toVariantMap shows the field, so a renamed key breaks its row.
    const char* key;
    QVariant value;
    std::string from;
    std::string to;
    QVariant shown;
};

const std::vector<FieldCase>& fieldCases()
{
    // The enabled row sets kanban before sessions and expects sessions first: the order written is
    // that of the features, not the one given. Whole numbers are shown to views as integers,
    // unsigned unless negative: 900.0 is written as 900 and shown as an unsigned 900, -1 is shown
    // signed, and 800.25 stays a double.
    static const std::vector<FieldCase> cases{
        {"version", 2, R"("version":1,)", R"("version":2,)", QVariant::fromValue(qulonglong(2))},
        {"onboardingCompleted", true, R"("version":1,)", R"("version":1,"onboardingCompleted":true,)", true},
        {"enabled", QStringList{u"kanban"_s, u"sessions"_s}, R"("enabled":)" + allFeaturesJson(),
         R"("enabled":["sessions","kanban"])", QStringList{u"sessions"_s, u"kanban"_s}},
        {"clock", u"24"_s, R"("clock":"auto")", R"("clock":"24")", u"24"_s},
        {"sessionLimit", 250, R"("sessionLimit":100,)", R"("sessionLimit":250,)",
         QVariant::fromValue(qulonglong(250))},
        // A whole double is taken by an integer field and written as an integer.
        {"messageLimit", 1000.0, R"("messageLimit":20000,)", R"("messageLimit":1000,)",
         QVariant::fromValue(qulonglong(1000))},
        {"refreshSeconds", 45.5, R"("refreshSeconds":60,)", R"("refreshSeconds":45.5,)", 45.5},
        {"finishedRetention", -1, R"("finishedRetention":86400,)", R"("finishedRetention":-1,)",
         QVariant::fromValue(qlonglong(-1))},
        {"notchEnabled", false, R"("notchEnabled":true,)", R"("notchEnabled":false,)", false},
        {"menuBarEnabled", false, R"("menuBarEnabled":true,)", R"("menuBarEnabled":false,)", false},
        {"notchWidth", 800.25, R"("notchWidth":760,)", R"("notchWidth":800.25,)", 800.25},
        {"hoverWidth", 900.0, R"("hoverWidth":720,)", R"("hoverWidth":900,)",
         QVariant::fromValue(qulonglong(900))},
        {"residentWidth", 300.5, R"("residentWidth":292,)", R"("residentWidth":300.5,)", 300.5},
        {"hoverEnabled", false, R"("hoverEnabled":true,)", R"("hoverEnabled":false,)", false},
        {"hoverDelay", 1, R"("hoverDelay":0.25,)", R"("hoverDelay":1,)", QVariant::fromValue(qulonglong(1))},
        {"animations", false, R"("animations":true,)", R"("animations":false,)", false},
        {"showModels", false, R"("showModels":true,)", R"("showModels":false,)", false},
        {"showResources", false, R"("showResources":true,)", R"("showResources":false,)", false},
        {"localTokenHistory", false, R"("showResources":true,)",
         R"("showResources":true,"localTokenHistory":false,)", false},
        {"glassDepth", 0.5, R"("glassDepth":0.32,)", R"("glassDepth":0.5,)", 0.5},
        {"displayID", u"DP-1"_s, R"("displayID":"automatic")", R"("displayID":"DP-1")", u"DP-1"_s},
        {"quotaInHeader", false, R"("quotaInHeader":true,)", R"("quotaInHeader":false,)", false},
        {"quotaRemaining", false, R"("quotaRemaining":true,)", R"("quotaRemaining":false,)", false},
        {"quotaCountdown", false, R"("quotaCountdown":true,)", R"("quotaCountdown":false,)", false},
        {"shortcutKey", 65u, R"("shortcutKey":49,)", R"("shortcutKey":65,)",
         QVariant::fromValue(qulonglong(65))},
        {"shortcutModifiers", 4096, R"("shortcutModifiers":6144,)", R"("shortcutModifiers":4096,)",
         QVariant::fromValue(qulonglong(4096))},
        {"shortcutLabel", u"Ctrl+K"_s, R"("shortcutLabel":"Ctrl+Alt+Space")", R"("shortcutLabel":"Ctrl+K")",
         u"Ctrl+K"_s},
    };
    return cases;
}

TEST(LuneUIConfiguration, DefaultsAreWrittenExactly)
{
    EXPECT_EQ(LuneUIConfiguration{}.encoded(), bytes(defaultBytes));
    // An empty optional is unequal to any configuration, so this comparison also fails when
    // decoding refuses the text.
    EXPECT_EQ(LuneUIConfiguration::decode(bytes(defaultBytes)), LuneUIConfiguration{});
}

// Each field, set as a view sets it, is written in its place, read back the same and shown to
// views under its key; and every key views see has its row.
TEST(LuneUIConfiguration, EveryFieldRoundTrips)
{
    QStringList covered;
    for (const FieldCase& field : fieldCases()) {
        SCOPED_TRACE(field.key);
        const QString key = QString::fromLatin1(field.key);
        covered.append(key);
        // Starts from fresh defaults for each row, so the expected text differs from the defaults
        // in this one field.
        const auto changed = LuneUIConfiguration{}.withField(key, field.value);
        ASSERT_TRUE(changed);
        EXPECT_EQ(changed->encoded(), bytes(defaultsWith(field.from, field.to)));
        EXPECT_EQ(LuneUIConfiguration::decode(changed->encoded()), changed);
        const QVariant shown = changed->toVariantMap().value(key);
        EXPECT_EQ(shown, field.shown);
        // QVariant compares numbers across types, so a double 900 would equal an unsigned 900
        // above; the type needs its own check.
        EXPECT_EQ(shown.typeId(), field.shown.typeId());
    }
    LuneUIConfiguration full;
    // Both optional fields are absent from the default text, so they get values here to bring
    // their keys into the map. Which value does not matter, because only the keys are compared.
    full.onboardingCompleted = false;
    full.localTokenHistory = true;
    QStringList keys = full.toVariantMap().keys();
    keys.sort();
    covered.sort();
    // The lists differ if a field has no row, if a row names no field, or if a key has two rows.
    // Adding a field to the configuration therefore means adding a row above.
    EXPECT_EQ(keys, covered);
}

TEST(LuneUIConfiguration, ViewsCannotSetAWrongTypeOrAnUnknownKey)
{
    // Neighbouring values mark the limits: 100.5 is refused by an integer field although the table
    // above passes 1000.0 to one, and 4294967296 is one more than 32 unsigned bits can hold. A
    // QVariantList is refused for the features even when its only item is a valid name, and an
    // invalid QVariant does not clear an optional.
    const std::vector<std::pair<QString, QVariant>> refused{
        {u"clock"_s, true},
        {u"notchEnabled"_s, u"yes"_s},
        {u"sessionLimit"_s, 100.5},
        {u"shortcutKey"_s, -1},
        {u"shortcutKey"_s, QVariant::fromValue(qlonglong(4294967296))},
        {u"version"_s, u"1"_s},
        {u"refreshSeconds"_s, false},
        {u"enabled"_s, QStringList{u"nowhere"_s}},
        {u"enabled"_s, QVariantList{u"sessions"_s}},
        {u"onboardingCompleted"_s, QVariant()},
        {u"nowhere"_s, true},
    };
    for (const auto& [key, value] : refused)
        EXPECT_FALSE(LuneUIConfiguration{}.withField(key, value)) << key.toStdString();
}

// A rule whose key is no number field of the file would leave that field unchecked on loading.
TEST(LuneUIConfiguration, EverySettingRuleHoldsANumberFieldAtItsEnds)
{
    const LuneUIConfiguration defaults;
    ASSERT_TRUE(defaults.passesLoadChecks());
    for (const LuneUISettingRule& rule : luneUISettingRules) {
        bool number = false;
        // Called by fields() with the name and value of a member. The type is decayed because the
        // member arrives as a const reference, which would match neither number type.
        const auto visit = [&](const char* name, const auto& member) {
            using Value = std::decay_t<decltype(member)>;
            // Keeps an earlier match, since later fields with other names would otherwise reset
            // it. Only 64-bit integers and doubles count, so a rule naming a bool, a text or an
            // optional fails the test.
            number = number || (rule.key == name &&
                                (std::is_same_v<Value, std::int64_t> || std::is_same_v<Value, double>));
        };
        LuneUIConfiguration::fields(visit, defaults);
        EXPECT_TRUE(number) << rule.key;
        // Built from pointer and length, so the key need not end in a null character.
        const QString key = QString::fromLatin1(rule.key.data(), static_cast<qsizetype>(rule.key.size()));
        // Both ends belong to the range and one step beyond does not: a rule from 10 to 50 would
        // keep 10 and 50 and refuse 9 and 51.
        for (const auto& [value, kept] :
             {std::pair(rule.lowest, true), std::pair(rule.highest, true), std::pair(rule.lowest - 1, false),
              std::pair(rule.highest + 1, false)}) {
            const auto changed = defaults.withField(key, value);
            // withField must accept even the values outside the range, because it judges the type
            // alone; the refusal has to come from passesLoadChecks below.
            ASSERT_TRUE(changed) << rule.key << " " << value;
            EXPECT_EQ(changed->passesLoadChecks(), kept) << rule.key << " " << value;
        }
    }
}

// The reading rules: one key of a wrong type refuses the whole file; integer fields take whole
// numbers in either notation within their type's range; an optional may be missing.
TEST(LuneUIConfiguration, DecodingFollowsTheTypesOfEveryKey)
{
    struct DecodeCase
    {
        std::string from;
        std::string to;
        bool accepted;
    };
    // The large numbers sit at the edges of their types: 4294967295 is the last 32-bit unsigned
    // value and 9223372036854775807 the last signed 64-bit one. Written as
    // 9.223372036854775807e18, the latter becomes a double, which rounds up to 2^63 and is out of
    // range. The row with "other" leaves the feature list empty and moves the old names under an
    // unknown key, so it shows that both are accepted. Null is refused even for an optional, which
    // may only be left out.
    const std::vector<DecodeCase> cases{
        {R"("sessionLimit":100,)", R"("sessionLimit":100.0,)", true},
        {R"("sessionLimit":100,)", R"("sessionLimit":100.5,)", false},
        {R"("sessionLimit":100,)", R"("sessionLimit":"100",)", false},
        {R"("sessionLimit":100,)", "", false},
        {R"("notchEnabled":true,)", R"("notchEnabled":1,)", false},
        {R"("refreshSeconds":60,)", R"("refreshSeconds":"60",)", false},
        {R"("refreshSeconds":60,)", R"("refreshSeconds":60.75,)", true},
        {R"("clock":"auto")", R"("clock":12)", false},
        {R"("enabled":[)", R"("enabled":["nowhere",)", false},
        {R"("enabled":[)", R"("enabled":[1,)", false},
        {R"("enabled":[)", R"("enabled":[],"other":[)", true},
        {R"("shortcutKey":49,)", R"("shortcutKey":4294967295,)", true},
        {R"("shortcutKey":49,)", R"("shortcutKey":4294967295.0,)", true},
        {R"("shortcutKey":49,)", R"("shortcutKey":4294967296,)", false},
        {R"("shortcutKey":49,)", R"("shortcutKey":-1,)", false},
        {R"("version":1,)", R"("version":9223372036854775807,)", true},
        {R"("version":1,)", R"("version":-9223372036854775808,)", true},
        {R"("version":1,)", R"("version":9223372036854775808,)", false},
        {R"("version":1,)", R"("version":9.223372036854775807e18,)", false},
        {R"("version":1,)", R"("version":1,"onboardingCompleted":"yes",)", false},
        {R"("version":1,)", R"("version":1,"localTokenHistory":null,)", false},
        {R"("displayID":"automatic")", R"("displayID":null)", false},
    };
    for (const DecodeCase& decodeCase : cases) {
        const std::string text = defaultsWith(decodeCase.from, decodeCase.to);
        EXPECT_EQ(LuneUIConfiguration::decode(bytes(text)).has_value(), decodeCase.accepted) << text;
    }
    // Valid JSON whose root is an array is refused, and so is text that breaks off.
    EXPECT_FALSE(LuneUIConfiguration::decode("[]"));
    EXPECT_FALSE(LuneUIConfiguration::decode("{"));
    // Acceptance alone would not show that the decimal notation keeps its value, so the number
    // read is compared too.
    EXPECT_EQ(
        LuneUIConfiguration::decode(bytes(defaultsWith(R"("sessionLimit":100,)", R"("sessionLimit":250.0,)")))
            ->sessionLimit,
        250);
}

} // namespace
} // namespace ferrolune::test::luneUIConfigurationTest
