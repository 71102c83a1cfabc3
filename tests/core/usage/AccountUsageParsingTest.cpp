/*
 * Checks how usage answers turn into quota windows, from single JSON values up to whole bodies of
 * two services. The value readers return nothing for input they don't accept, while the body
 * parsers either give a complete result or throw invalidResponse, so one bad element costs the
 * whole answer. Tests therefore come in pairs: one reads the accepted shapes and works out the
 * figures, the other feeds near misses that must be refused. The time passed to a parser is only
 * handed through to the result.
 */
#include "core/usage/AccountUsageReadError.h"
#include "core/usage/AccountUsageReader.h"
#include "core/usage/AccountUsageValues.h"

#include <gtest/gtest.h>

namespace accountUsageParsingTest {

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

using Case = AccountUsageReadError::Case;

// An empty result means that parse threw nothing. Other exceptions are not caught, so an error of
// the wrong type fails the test instead of passing as a refusal.
std::optional<Case> failureOf(const std::function<void()>& parse)
{
    try {
        parse();
    } catch (const AccountUsageReadError& error) {
        return error.reason();
    }
    return std::nullopt;
}

Json document(const char* text)
{
    return parseJson(std::string_view(text));
}

} // namespace

TEST(AccountUsageValuesTest, ReadsNumbersOnlyWhenTheWholeValueIsOne)
{
    // A number may also come as text, but the text must be the number and nothing else: no spaces,
    // no trailing letters, no nan or inf. Negative values are refused, and so is 1e16, while 1e15
    // still passes. The last row has more digits than a double can hold and must round to the same
    // value as 0.1.
    const struct
    {
        const char* json;
        std::optional<double> expected;
    } cases[] = {
        {"12.5", 12.5},
        {"\"12.5\"", 12.5},
        {"0", 0.0},
        {"\"1e15\"", 1e15},
        {"1000000000000000", 1e15},
        {"true", {}},
        {"-1", {}},
        {"\"12 \"", {}},
        {"\" 12\"", {}},
        {"\"1e16\"", {}},
        {"null", {}},
        {"\"\"", {}},
        {"\"nan\"", {}},
        {"\"inf\"", {}},
        {"\"12abc\"", {}},
        {"[1]", {}},
        {"0.1000000000000000055511151231257827", 0.1},
    };
    for (const auto& item : cases) {
        // Held in a variable, because number takes a pointer and the value has to outlive the
        // call.
        const Json value = document(item.json);
        EXPECT_EQ(AccountUsageValues::number(&value), item.expected) << item.json;
    }
    // A null pointer stands for a missing field and reads as no value, just as JSON null does.
    EXPECT_EQ(AccountUsageValues::number(nullptr), std::nullopt);
}

TEST(AccountUsageValuesTest, AcceptsOnlySafeHeaderTexts)
{
    // Unlike number, this reader takes strings only, so the bare 12 is refused. Text must be
    // non-empty and at most 16384 bytes long, and control or invisible characters refuse it.
    const struct
    {
        Json value;
        bool accepted;
    } cases[] = {
        {"token", true},
        {"", false},
        {"a\nb", false},
        {"a\tb", false},
        {"a\u200Bb", false}, // a zero-width space would hide inside a header
        {std::string(16384, 'x'), true},
        {std::string(16385, 'x'), false},
        {12, false},
        {nullptr, false},
    };
    for (const auto& item : cases)
        EXPECT_EQ(AccountUsageValues::header(&item.value).has_value(), item.accepted)
            << item.value.dump().substr(0, 20);
}

TEST(AccountUsageValuesTest, ParsesInternetDatesWithOrWithoutFractions)
{
    // A time zone is required: a bare date or a time without an offset gives nothing, and neither
    // does a number, even one that is a valid Unix time. Eight o'clock at +08:00 is midnight UTC,
    // hence the 8 * 3600 taken off. The fraction .25 is exact in binary, so the instants can be
    // compared for equality.
    const struct
    {
        const char* json;
        std::optional<Instant> expected;
    } cases[] = {
        {"\"2026-05-01T08:00:00Z\"", instantFromUnix(1777622400)},
        {"\"2026-05-01T08:00:00.250+08:00\"", instantFromUnix(1777622400 - 8 * 3600 + 0.25)},
        {"\"2026-05-01\"", {}},
        {"\"2026-05-01T08:00:00\"", {}},
        {"1777622400", {}},
    };
    for (const auto& item : cases) {
        const Json value = document(item.json);
        EXPECT_EQ(AccountUsageValues::parseDate(&value), item.expected) << item.json;
    }
}

TEST(AccountUsageResponseTest, ReadsWorkBuddyCreditsOfBothAccountKinds)
{
    const auto parse = [](const char* body) { return AccountUsageReader::parseWorkBuddy(body, 42); };
    // The packages are added up: 100 + 50 in total and 40 + 50 remaining. That leaves 60 of 150
    // used, which is 40 percent. The code and one capacity are given as text to show that both
    // spellings are read.
    const auto personal = parse(R"({"code":"0","data":{"Packages":[
        {"PackageCode":"a","CycleTotalCapacity":100,"CycleRemainCapacity":40,"CapacityUnit":"credits"},
        {"PackageCode":"b","CycleTotalCapacity":"50","CycleRemainCapacity":50,"CapacityUnit":"credits"}]}})");
    EXPECT_EQ(personal.provider, AgentProvider::workBuddy);
    EXPECT_EQ(personal.updatedAt, 42);
    // ASSERT, because first() below needs at least one window.
    ASSERT_EQ(personal.windows.size(), 1);
    const QuotaWindow& credits = personal.windows.first();
    EXPECT_EQ(credits.id, u"workbuddy-credits"_s);
    EXPECT_EQ(credits.label, u"积分余额"_s);
    EXPECT_EQ(credits.totalAmount, 150);
    EXPECT_EQ(credits.remainingAmount, 90);
    EXPECT_DOUBLE_EQ(*credits.usedPercent, 40);
    EXPECT_EQ(credits.amountUnit, u"积分"_s);

    // Within the tolerance a remainder just over the total is accepted, but never shows as
    // less than nothing used.
    const auto over = parse(R"({"code":0.0,"data":{"Packages":[
        {"PackageCode":"a","CycleTotalCapacity":100,"CycleRemainCapacity":100.0000005,"CapacityUnit":"credits"}]}})");
    // The remainder is 0.0000005 above the total, which would give a slightly negative share
    // without the floor at 0. The refusal test uses 0.00001 too much, beyond the tolerance.
    EXPECT_EQ(over.windows.first().usedPercent, 0.0);

    // An empty list is a valid answer with a total of 0. There is no percentage, since a share of
    // nothing can't be worked out.
    const auto empty = parse(R"({"code":0,"data":{"Packages":[]}})");
    EXPECT_EQ(empty.windows.first().totalAmount, 0);
    EXPECT_EQ(empty.windows.first().usedPercent, std::nullopt);

    // A null Packages counts as absent, and the figures come from the inner data object. Here
    // credit is the amount used, not what is left: 250 of 1000 gives 25 percent and 750 remaining.
    const auto enterprise = parse(
        R"({"code":0,"data":{"Packages":null,"data":{"limitNum":1000,"credit":250,"cycleResetTime":"2026-05-01T08:00:00Z"}}})");
    const QuotaWindow& pool = enterprise.windows.first();
    EXPECT_EQ(pool.label, u"企业积分"_s);
    EXPECT_DOUBLE_EQ(*pool.usedPercent, 25);
    EXPECT_EQ(pool.remainingAmount, 750);
    EXPECT_EQ(pool.totalAmount, 1000);
    EXPECT_EQ(pool.resetsAt, instantFromUnix(1777622400));
    // data.data that is not an object leaves the fields on data itself.
    const auto flat =
        parse(R"({"code":0,"data":{"data":"x","limitNum":0,"credit":0,"cycleResetTime":"soon"}})");
    // A limit of 0 has no percentage, as with the empty list. The unreadable reset time is dropped
    // and does not refuse the answer.
    EXPECT_EQ(flat.windows.first().usedPercent, std::nullopt);
    EXPECT_EQ(flat.windows.first().resetsAt, std::nullopt);
}

TEST(AccountUsageResponseTest, RefusesAWorkBuddyAnswerOfAnotherShapeWhole)
{
    // The code must be present and equal to zero as a number or numeric text; true and null don't
    // count. Packages need a non-empty code, no code twice and the unit spelled exactly credits. A
    // Packages value of another type refuses the answer even with a usable limitNum beside it,
    // where null would have let it through. Used credit may not exceed the limit.
    const char* refused[] = {
        "",
        "[]",
        "{}",
        R"({"code":1,"data":{}})",
        R"({"code":-1,"data":{}})",
        R"({"code":"ok","data":{}})",
        R"({"code":null,"data":{}})",
        R"({"code":true,"data":{}})",
        R"({"data":{"limitNum":1,"credit":0}})",
        R"({"code":0,"data":[]})",
        R"({"code":0,"data":{"Packages":[{"PackageCode":"a","CycleTotalCapacity":100,"CycleRemainCapacity":100.00001,"CapacityUnit":"credits"}]}})",
        R"({"code":0,"data":{"Packages":[{"PackageCode":"a","CycleTotalCapacity":1,"CycleRemainCapacity":1,"CapacityUnit":"credits"},{"PackageCode":"a","CycleTotalCapacity":1,"CycleRemainCapacity":1,"CapacityUnit":"credits"}]}})",
        R"({"code":0,"data":{"Packages":[{"PackageCode":"","CycleTotalCapacity":1,"CycleRemainCapacity":1,"CapacityUnit":"credits"}]}})",
        R"({"code":0,"data":{"Packages":[{"PackageCode":"a","CycleTotalCapacity":1,"CycleRemainCapacity":1,"CapacityUnit":"Credits"}]}})",
        R"({"code":0,"data":{"Packages":[{}]}})",
        R"({"code":0,"data":{"Packages":"x","limitNum":1000}})",
        R"({"code":0,"data":{"limitNum":1000,"credit":1001}})",
        R"({"code":0,"data":{"limitNum":-5,"credit":0}})",
    };
    for (const char* body : refused)
        EXPECT_EQ(failureOf([&] { AccountUsageReader::parseWorkBuddy(body, 0); }), Case::invalidResponse)
            << body;
}

TEST(AccountUsageResponseTest, ReadsKimiCodeWindowsOfBothShapes)
{
    const auto parse = [](const char* body) { return AccountUsageReader::parseKimiCode(body, 7); };
    const auto weekly =
        parse(R"({"usages":{"limit_7d":{"used_ratio":0.25,"reset_time":"2026-05-04T00:00:00Z"}}})");
    // Stops here if the count is wrong, since the checks below read the first window.
    ASSERT_EQ(weekly.windows.size(), 1);
    EXPECT_EQ(weekly.provider, AgentProvider::kimiCode);
    EXPECT_EQ(weekly.accountLabel, u"Kimi Code 订阅额度"_s);
    EXPECT_EQ(weekly.windows.first().id, u"kimi-week"_s);
    // The service sends a ratio from 0 to 1, and the window holds a percentage: 0.25 becomes 25.
    EXPECT_DOUBLE_EQ(*weekly.windows.first().usedPercent, 25);
    EXPECT_EQ(weekly.windows.first().resetsAt, instantFromUnix(1777852800));

    const auto all = parse(
        R"({"usages":{"limit_month_code":{"used_ratio":0},"limit_month_total":{"used_ratio":0,"reset_time":""},
        "limit_7d":{"used_ratio":1.3,"reset_time":null},"limit_5h":{"used_ratio":"0.5"}},"usage":"ignored"})");
    QStringList ids;
    for (const auto& window : all.windows)
        ids << window.id;
    // The order is fixed, from the shortest period to the longest and the total before the code
    // share; the input lists them differently on purpose. With usages present, the usage text next
    // to it is not looked at.
    EXPECT_EQ(ids, (QStringList{u"kimi-5h"_s, u"kimi-week"_s, u"kimi-month-total"_s, u"kimi-month-code"_s}));
    // The ratio 1.3 is capped at 100 percent.
    EXPECT_EQ(all.windows.at(1).usedPercent, 100.0);
    // An empty reset time counts as not given.
    EXPECT_EQ(all.windows.at(2).resetsAt, std::nullopt);

    const auto list = parse(R"({"usage":{"limit":100,"used":30},"limits":[
        {"detail":{"limit":10,"used":20,"resetTime":"bad"},"window":{"duration":300,"timeUnit":"TIME_UNIT_MINUTE"}},
        {"detail":{"limit":10,"used":1},"window":{"duration":90,"timeUnit":"TIME_UNIT_MINUTE"}},
        {"detail":{"limit":10,"used":1,"resetTime":"2026-05-04T00:00:00Z"},"window":{"duration":1.5,"timeUnit":"TIME_UNIT_DAY"}}]})");
    // One window from usage and three from limits; the loop below reads exactly four.
    ASSERT_EQ(list.windows.size(), 4);
    // The weekly window comes first, then the limits, numbered by their place in the list. Using
    // 20 of 10 is capped at 100. A label takes the larger unit when it divides evenly, so 300
    // minutes become 5 hours and 90 stay minutes. A duration of 1.5 days is shown as 1.
    const struct
    {
        QString id;
        QString label;
        double percent;
    } expected[] = {
        {u"kimi-week"_s, u"每周额度"_s, 30},
        {u"kimi-limit-0"_s, u"5 小时额度"_s, 100},
        {u"kimi-limit-1"_s, u"90 分钟额度"_s, 10},
        {u"kimi-limit-2"_s, u"1 天额度"_s, 10},
    };
    for (qsizetype index = 0; index < 4; ++index) {
        EXPECT_EQ(list.windows.at(index).id, expected[index].id);
        EXPECT_EQ(list.windows.at(index).label, expected[index].label);
        EXPECT_DOUBLE_EQ(*list.windows.at(index).usedPercent, expected[index].percent);
        // This service's amounts serve only to work out the percentage and are not passed on as
        // amounts.
        EXPECT_EQ(list.windows.at(index).remainingAmount, std::nullopt);
    }
    // In this shape an unreadable reset time is just dropped. In the usages shape the same kind of
    // fault refuses the answer, as the next test shows.
    EXPECT_EQ(list.windows.at(1).resetsAt, std::nullopt);
    EXPECT_EQ(list.windows.at(3).resetsAt, instantFromUnix(1777852800));

    // A `usage` that is not an object is ignored; the limits alone give the windows.
    const auto limitsOnly = parse(
        R"({"usage":"x","limits":[{"detail":{"limit":4,"used":1},"window":{"duration":1,"timeUnit":"TIME_UNIT_WEEK"}}]})");
    // A period of one week in limits still gets a numbered id; kimi-week is kept for the usage
    // object.
    EXPECT_EQ(limitsOnly.windows.first().id, u"kimi-limit-0"_s);
}

TEST(AccountUsageResponseTest, RefusesAKimiCodeAnswerOfAnotherShapeWhole)
{
    // A valid limit, repeated around the broken ones below so that the broken one is all there is
    // to refuse.
    const char* good =
        R"({"detail":{"limit":10,"used":1},"window":{"duration":5,"timeUnit":"TIME_UNIT_HOUR"}})";
    const std::string twoGood = std::string(good) + "," + good;
    // Something usable must be found: empty or unknown usages and an empty limits list are
    // refused. A usages value of the wrong type doesn't fall back to a valid usage beside it.
    // Ratios must be present and not negative, and a reset time must be a string with a time zone.
    // A limit needs a positive amount, a known time unit and a duration that is above zero and not
    // as large as 100000 hours.
    const std::string refused[] = {
        "{}",
        "[]",
        R"({"usages":{}})",
        R"({"usages":{"other":{"used_ratio":1}}})",
        R"({"usages":[],"usage":{"limit":1,"used":0}})",
        R"({"usages":{"limit_7d":{"used_ratio":-0.1}}})",
        R"({"usages":{"limit_7d":{"used_ratio":null}}})",
        R"({"usages":{"limit_7d":{}}})",
        R"({"usages":{"limit_7d":"x"}})",
        R"({"usages":{"limit_7d":{"used_ratio":0.1,"reset_time":5}}})",
        R"({"usages":{"limit_7d":{"used_ratio":0.1,"reset_time":"2026-05-04T00:00:00"}}})",
        // A repeated key is refused, not read as its last value.
        R"({"usages":{"limit_7d":{"used_ratio":0.25,"used_ratio":7}}})",
        R"({"usage":{"limit":0,"used":0}})",
        R"({"usage":"x"})",
        R"({"limits":[{"detail":{"limit":1,"used":0},"window":{"duration":0,"timeUnit":"TIME_UNIT_HOUR"}}]})",
        R"({"limits":[{"detail":{"limit":1,"used":0},"window":{"duration":100000,"timeUnit":"TIME_UNIT_HOUR"}}]})",
        R"({"limits":[{"detail":{"limit":1,"used":0},"window":{"duration":1,"timeUnit":"TIME_UNIT_MONTH"}}]})",
        R"({"limits":[{"detail":{"limit":0,"used":0},"window":{"duration":1,"timeUnit":"TIME_UNIT_HOUR"}}]})",
        R"({"limits":[{"window":{"duration":1,"timeUnit":"TIME_UNIT_HOUR"}}]})",
        R"({"limits":[]})",
        // One bad element refuses the answer even behind good ones, at every position.
        "{\"limits\":[" + twoGood + ",{}]}",
        "{\"limits\":[" + std::string(good) + ",{\"detail\":{},\"window\":{}}," + good + "]}",
        "{\"usage\":{\"limit\":1,\"used\":0},\"limits\":[{\"x\":1}," + twoGood + "]}",
    };
    // The body is streamed into the failure, as many of these differ by just one field.
    for (const auto& body : refused)
        EXPECT_EQ(failureOf([&] { AccountUsageReader::parseKimiCode(QByteArray::fromStdString(body), 0); }),
                  Case::invalidResponse)
            << body;
}

} // namespace accountUsageParsingTest
