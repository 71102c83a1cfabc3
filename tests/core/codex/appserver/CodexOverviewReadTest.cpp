/*
 * Runs readOverview against a scripted fake child and checks which requests it sends, how it pages
 * through threads, and which failures end the read or only lose the usage part. The fake's answers
 * are written before the client starts, and the requests it logged are compared afterwards. The
 * remaining tests need no child: they call the static decoders for threads and usage directly on
 * JSON, including the way window labels are later displayed in English.
 */
#include "core/codex/appserver/CodexAnswerFields.h"
#include "core/localization/LuneLocalization.h"
#include "tests/core/codex/appserver/CodexClientFixture.h"

#include <QDir>

namespace ferrolune::test::codexOverviewReadTest {
namespace {

using Json = nlohmann::json;
using Case = CodexReadErrorCase;
using Methods = std::vector<std::string>;

class CodexOverviewReadTest : public CodexClientFixture
{};

TEST_F(CodexOverviewReadTest, requestsFollowTheFlags)
{
    // Each method name maps to a list of scripted answers.
    fake.write(Json::parse(R"({"answers": {
        "account/read": [{"result": {"account": {"type": "chatgpt", "email": "a@example.com"}}}],
        "account/rateLimits/read": [{"result": {"accountId": "acct-1", "rateLimits": {}}}]}})"));
    const auto client = start();
    // With both flags off only the handshake made by start() shows up in the log, and the result
    // stays empty.
    const CodexReadResult nothing = client->readOverview(false, false);
    EXPECT_EQ(fake.methods(), Methods{"initialize"});
    EXPECT_FALSE(nothing.sessionsRead || nothing.usageRead);
    EXPECT_TRUE(nothing.sessions.isEmpty());
    EXPECT_FALSE(nothing.usage || nothing.accountKey || nothing.quotaAccountKey);

    const CodexReadResult usage = client->readOverview(false, true);
    EXPECT_EQ(fake.methods(), (Methods{"initialize", "account/read", "account/rateLimits/read"}));
    const std::vector<Json> requests = fake.requests();
    // Ids count up from the handshake, which took 1.
    EXPECT_EQ(requests[1]["id"], 2);
    EXPECT_EQ(requests[1]["params"], Json::parse(R"({"refreshToken": false})"));
    EXPECT_EQ(requests[2]["params"],
              Json::parse(R"({"excludeResetCreditDetails": true, "supportsLunaReserve": false})"));
    // The account key is a digest of type and email joined by a colon, while the quota key digests
    // the accountId found in the rate limit answer. The two come from different answers and need
    // not match.
    EXPECT_EQ(usage.accountKey, CodexAnswerFields::digest(QStringLiteral("chatgpt:a@example.com")));
    EXPECT_EQ(usage.quotaAccountKey->size(), 64);
    EXPECT_EQ(usage.quotaAccountKey, CodexAnswerFields::digest(QStringLiteral("acct-1")));
    ASSERT_TRUE(usage.usage.has_value());
    // An empty rateLimits object is a valid answer: usage is present but has no windows, and no
    // error is set.
    EXPECT_TRUE(usage.usage->windows.isEmpty());
    EXPECT_FALSE(usage.usageError.has_value());
}

TEST_F(CodexOverviewReadTest, pagesStopAfterTheFifth)
{
    // Five full pages, each offering a further cursor, so only the client's own page limit can end
    // the listing.
    Json pages = Json::array();
    for (int page = 0; page < 5; ++page) {
        Json threads = Json::array();
        for (int index = 0; index < 100; ++index) {
            // Threads are numbered across pages: index 0 of the third page is uuid(200).
            Json entry = thread(uuid(page * 100 + index));
            entry["path"] = "/logs/" + std::to_string(page * 100 + index) + ".jsonl";
            // Only the first thread of a page has a model given as a string; the number 5 in the
            // others must yield no configuration instead of failing the read.
            entry["model"] = index == 0 ? Json("gpt-5") : Json(5);
            threads.push_back(entry);
        }
        // The second thread of every page, numbers 1, 101, 201 and so on, gets a relative path.
        threads[1]["path"] = "relative.jsonl";
        pages.push_back({{"result", {{"data", threads}, {"nextCursor", "c" + std::to_string(page + 1)}}}});
    }
    fake.write({{"answers", {{"thread/list", pages}}}});
    const auto client = start();
    const CodexReadResult result = client->readOverview(true, false);

    // The account is read even though usage was not asked for, and before the first page.
    EXPECT_EQ(fake.methods(), (Methods{"initialize", "account/read", "thread/list", "thread/list",
                                       "thread/list", "thread/list", "thread/list"}));
    const std::vector<Json> requests = fake.requests();
    // The first page is requested without a cursor.
    EXPECT_EQ(requests[2]["params"],
              Json::parse(R"({"limit": 100, "sortKey": "updated_at", "useStateDbOnly": true})"));
    // Requests 2 to 6 are the five pages, so the last one passes on the cursor that the fourth
    // page returned.
    EXPECT_EQ(requests[6]["params"]["cursor"], "c4");
    // The fifth page still named a cursor, "c5", which is never followed but tells that more
    // threads exist.
    EXPECT_TRUE(result.hasMoreThreads);
    EXPECT_EQ(result.sessions.size(), 500);
    EXPECT_EQ(result.sessions[0].id, QStringLiteral("codex-live:") + QString::fromStdString(uuid(0)));
    // The first hundred threads with an absolute path, the relative one left out.
    EXPECT_EQ(result.activityFiles.size(), 100);
    EXPECT_FALSE(
        result.activityFiles.contains(QStringLiteral("codex-live:") + QString::fromStdString(uuid(1))));
    // The first page supplies 99 absolute paths, so thread 100 takes the hundredth and last place.
    EXPECT_EQ(result.activityFiles.value(QStringLiteral("codex-live:") + QString::fromStdString(uuid(100))),
              QStringLiteral("/logs/100.jsonl"));
    // Thread 101 has a relative path and also lies beyond the limit.
    EXPECT_FALSE(
        result.activityFiles.contains(QStringLiteral("codex-live:") + QString::fromStdString(uuid(101))));
    // One configuration for each page, which shows that the limit of a hundred files does not
    // apply to models.
    EXPECT_EQ(result.modelConfigurations.size(), 5);
    EXPECT_EQ(
        result.modelConfigurations.value(QStringLiteral("codex-live:") + QString::fromStdString(uuid(200)))
            .model,
        QStringLiteral("gpt-5"));
}

TEST_F(CodexOverviewReadTest, lastPageWithoutCursorHasNoMore)
{
    fake.write({{"answers",
                 {{"thread/list", {{{"result", {{"data", {thread(uuid(1))}}, {"nextCursor", nullptr}}}}}}}}});
    const auto client = start();
    const CodexReadResult result = client->readOverview(true, false);
    EXPECT_EQ(fake.methods(), (Methods{"initialize", "account/read", "thread/list"}));
    // A null nextCursor ends the listing after one page.
    EXPECT_FALSE(result.hasMoreThreads);
    EXPECT_EQ(result.sessions.size(), 1);
}

TEST_F(CodexOverviewReadTest, failuresOfTheListingFailTheRead)
{
    // In order: a malformed id next to a good thread, a thread without updatedAt, a data member
    // that is no array, and no data member. One bad thread fails the whole listing; it is not
    // skipped.
    const Json answers[] = {
        {{"data", {thread(uuid(1)), thread("not-a-uuid")}}},
        {{"data", {{{"id", uuid(1)}}}}},
        {{"data", Json::object()}},
        Json::object(),
    };
    for (const Json& answer : answers) {
        SCOPED_TRACE(answer.dump());
        // Every answer gets a newly written script and a client of its own.
        fake.write({{"answers", {{"thread/list", {{{"result", answer}}}}}}});
        const auto client = start();
        expectFailure(Case::invalidResponse, [&] { client->readOverview(true, true); });
    }
}

TEST_F(CodexOverviewReadTest, usageTimeoutKeepsSessions)
{
    fake.write({{"answers",
                 {{"thread/list", {{{"result", {{"data", {thread(uuid(1))}}}}}}},
                  {"account/rateLimits/read", {{{"delay", 60}}}}}}});
    // Long enough for the other answers on a loaded machine; the usage answer never comes in time.
    const auto client = start(3);
    // A usage timeout does not throw, unlike a failed listing. The sessions already read are
    // returned and the message goes into usageError.
    const CodexReadResult result = client->readOverview(true, true);
    EXPECT_EQ(result.sessions.size(), 1);
    EXPECT_FALSE(result.usage.has_value());
    EXPECT_EQ(result.usageError, QStringLiteral("Codex 读取超时，已保存的内容未改变，请重试。"));
}

TEST(CodexThreadDecodingTest, threadTable)
{
    const QString id = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    // Supplies the id and date that decodeThread insists on, so the cases below spell out only the
    // optional fields.
    const auto decode = [&](Json thread) {
        thread["id"] = id.toStdString();
        if (!thread.contains("updatedAt"))
            thread["updatedAt"] = 1700000000.5;
        return CodexReadOnlyClient::decodeThread(thread);
    };
    // Empty strings count as absent: the title falls back to a placeholder, and without a cwd the
    // project is named after the provider.
    const AgentSession bare = decode({{"name", ""}, {"preview", ""}});
    EXPECT_EQ(bare.id, QStringLiteral("codex-live:") + id);
    EXPECT_EQ(bare.title, QStringLiteral("未命名对话"));
    EXPECT_EQ(bare.projectName, QStringLiteral("Codex"));
    EXPECT_FALSE(bare.workspaceKey || bare.workspacePath);
    EXPECT_EQ(bare.provider, AgentProvider::codex);
    EXPECT_EQ(bare.updatedAt, instantFromUnix(1700000000.5));

    // Longer than both limits: the same 600 characters are cut to 100 for the title and to 500 for
    // the summary.
    const std::string longPreview(600, 'p');
    // A name of nothing but whitespace is passed over in favour of the preview. The project name
    // is the last part of cwd, found despite the trailing slash.
    const AgentSession previewed =
        decode({{"name", "  \n"}, {"preview", longPreview}, {"cwd", "/work/app/"}});
    EXPECT_EQ(previewed.title, QString(100, u'p'));
    EXPECT_EQ(previewed.summary, QString(500, u'p'));
    EXPECT_EQ(previewed.projectName, QStringLiteral("app"));
    EXPECT_TRUE(previewed.workspaceKey.has_value());

    EXPECT_EQ(decode({{"name", "  Named \n"}}).title, QStringLiteral("Named"));

    // A malformed id, a missing updatedAt, and an updatedAt given as a string. There is no
    // fallback for either field.
    for (const Json& bad : {Json{{"id", "nope"}, {"updatedAt", 1}}, Json{{"id", id.toStdString()}},
                            Json{{"id", id.toStdString()}, {"updatedAt", "1"}}}) {
        try {
            CodexReadOnlyClient::decodeThread(bad);
            ADD_FAILURE() << bad.dump();
        } catch (const CodexReadError& error) {
            EXPECT_EQ(error.reason(), Case::invalidResponse);
        }
    }
    // threadID takes off the prefix that decodeThread put on and leaves the letter case of the
    // rest as it was.
    EXPECT_EQ(CodexReadOnlyClient::threadID(QStringLiteral("codex-live:") + id.toLower()), id.toLower());
}

struct UsageCase
{
    const char* name;
    const char* response;
    // "id|label|usedPercent|resetsAt" per window; -1 for an absent number.
    std::vector<std::string> windows;
};

class CodexUsageTable : public testing::TestWithParam<UsageCase>
{};

TEST_P(CodexUsageTable, decodesWindows)
{
    // The second argument is the time of the reading and comes back unchanged as updatedAt.
    const UsageSnapshot usage = CodexReadOnlyClient::decodeUsage(Json::parse(GetParam().response), 42);
    EXPECT_EQ(usage.provider, AgentProvider::codex);
    EXPECT_EQ(usage.accountLabel, QStringLiteral("Codex 当前账户"));
    EXPECT_EQ(usage.updatedAt, 42);
    std::vector<std::string> windows;
    // Windows are flattened to strings so that one comparison covers their order and all four
    // fields. The date needs the 'f' format, as QString::number would otherwise write 1700000000
    // as 1.7e+09.
    for (const QuotaWindow& window : usage.windows)
        windows.push_back((window.id + u'|' + window.label + u'|' +
                           QString::number(window.usedPercent.value_or(-1)) + u'|' +
                           QString::number(window.resetsAt ? unixFromInstant(*window.resetsAt) : -1, 'f', 0))
                              .toStdString());
    EXPECT_EQ(windows, GetParam().windows);
}

std::string usageCaseName(const testing::TestParamInfo<UsageCase>& info)
{
    return info.param.name;
}

// Window lengths choose the label: 300 minutes reads as 5 hours, 10080 as weekly, 60 stays in
// minutes, and a missing or fractional length gets the general label. A filled rateLimitsByLimitId
// wins over rateLimits, an empty one does not. A percentage of 150 is passed through unclamped,
// and one that is no number counts as absent.
INSTANTIATE_TEST_SUITE_P(
    Values, CodexUsageTable,
    testing::Values(
        UsageCase{
            "single",
            R"({"rateLimits":{"primary":{"usedPercent":12.5,"windowDurationMins":300,"resetsAt":1700000000},
                      "secondary":{"usedPercent":"x","windowDurationMins":10080}}})",
            {"codex:primary|codex · 5 小时|12.5|1700000000", "codex:secondary|codex · 每周|-1|-1"}},
        UsageCase{"mapWinsAndSorts",
                  R"({"rateLimits":{"primary":{}},"rateLimitsByLimitId":{
                      "z-extra":{"limitName":"Extra","primary":{"windowDurationMins":60}},
                      "codex":{"secondary":{"usedPercent":150}}}})",
                  {"codex:secondary|codex · 额度窗口|150|-1", "z-extra:primary|Extra · 60 分钟|-1|-1"}},
        UsageCase{"emptyMapFallsBack",
                  R"({"rateLimitsByLimitId":{},"rateLimits":{"primary":{"windowDurationMins":5.5}}})",
                  {"codex:primary|codex · 额度窗口|-1|-1"}},
        UsageCase{"noWindows", R"({"rateLimits":{"primary":3}})", {}}),
    usageCaseName);

// A window's label is read once and shown in whichever language the interface has since.
TEST(CodexUsageDecodingTest, windowLabelsFollowTheLanguage)
{
    const UsageSnapshot usage = CodexReadOnlyClient::decodeUsage(
        Json::parse(R"({"rateLimitsByLimitId":{"codex":{"primary":{"windowDurationMins":300},
            "secondary":{"windowDurationMins":10080}},"z":{"limitName":"Extra","primary":{"windowDurationMins":60},
            "secondary":{}}}})"),
        0);
    // The labels are decoded once, with Chinese wording, and translated only here, at display
    // time. A limit's own name, such as "Extra", is kept.
    QStringList english;
    for (const QuotaWindow& window : usage.windows)
        english << LuneLocalization::shared().display(window.label, LuneLanguage::english);
    EXPECT_EQ(english,
              (QStringList{QStringLiteral("codex · 5 hours"), QStringLiteral("codex · Weekly"),
                           QStringLiteral("Extra · 60 minutes"), QStringLiteral("Extra · Quota window")}));
}

TEST(CodexUsageDecodingTest, withoutLimitsIsInvalid)
{
    // None of these holds a single limit object. That sets them apart from the "noWindows" row,
    // where rateLimits is an object with an unusable window and decodes to an empty list.
    for (const char* response : {R"({})", R"({"rateLimitsByLimitId":{"a":1}})", R"({"rateLimits":[]})"}) {
        try {
            CodexReadOnlyClient::decodeUsage(Json::parse(response), 0);
            ADD_FAILURE() << response;
        } catch (const CodexReadError& error) {
            EXPECT_EQ(error.reason(), Case::invalidResponse);
        }
    }
}

} // namespace
} // namespace ferrolune::test::codexOverviewReadTest
