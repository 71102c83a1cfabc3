/*
 * Checks how the static decoders of DeepSeekHarnessService turn a reply into session states,
 * wallets and decimals, and which error a malformed reply gives, with no network involved.
 * Documents are built from the inside out: rows or wallets go into a result, envelope() wraps it,
 * and reply() serialises it as a 200 answer. Most tests then damage one part of an otherwise valid
 * document, so the envelope and its id have to be right whenever an inner part is under test. The
 * last test covers the request bodies.
 */
#include "HarnessTestSupport.h"
#include "core/harness/DeepSeekHarnessService.h"
#include "core/json/JsonText.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace deepSeekHarnessRepliesTest {

using namespace ferrolune;
using namespace ferrolune::test;
using Case = DeepSeekHarnessServiceError::Case;

namespace {

// The letters must stay upper case: a later test lowers them to get an id that differs only in
// case.
const QString rpcId = QStringLiteral("5A0B1C2D-0000-4000-8000-000000000001");

DeepSeekHarnessServiceResponse reply(const Json& document,
                                     QString contentType = QStringLiteral("application/json"))
{
    DeepSeekHarnessServiceResponse response;
    response.statusCode = 200;
    response.headers = {{QStringLiteral("Content-Type"), contentType}};
    response.body = QByteArray::fromStdString(document.dump());
    return response;
}

// nlohmann reads a braced list as an object when every entry is a pair starting with a string,
// which is what nests the result here.
Json envelope(Json value)
{
    return {{"type", "server-response"},
            {"rpcId", rpcId.toStdString()},
            {"result", {{"ok", true}, {"value", value}}}};
}

Json row(std::string sessionId, bool running = false, bool available = true)
{
    return {{"sessionId", sessionId}, {"running", running}, {"agentAvailable", available}, {"blank", false}};
}

Json listOf(Json rows)
{
    return envelope({{"items", rows}});
}

Json wallet(const char* currency, const char* balance)
{
    return {{"currency", currency}, {"balance", balance}};
}

// A null argument leaves its key out, while an empty array keeps the key, and the decoder treats
// the two differently. The wallets end up at result.value.value, because envelope() adds a value
// level of its own.
Json balanceOf(Json own, Json bonus, const char* status = "ready")
{
    Json value = {{"status", status}};
    if (!own.is_null())
        value["value"] = own;
    if (!bonus.is_null())
        value["bonusWallets"] = bonus;
    return envelope(value);
}

// Gives the case the decoder threw, or nothing when the document was accepted.
std::optional<Case> listError(const Json& document)
{
    return errorOf([&] { DeepSeekHarnessService::sessionStates(reply(document), rpcId); });
}

std::optional<Case> balanceError(const Json& document)
{
    return errorOf([&] { DeepSeekHarnessService::wallets(reply(document), rpcId); });
}

// Dereferences the result unchecked, so pass only text that Decimal can parse.
Decimal decimal(const char* text)
{
    return *Decimal::fromText(std::string_view(text));
}

} // namespace

// A row is skipped when it is blank, has a parent or an origin, or has a format status other than
// "current". The rows that stay keep the order of the reply.
TEST(DeepSeekHarnessRepliesTest, KeepsTheSessionsWithoutParentOriginOrBlankState)
{
    Json skipped = Json::array();
    skipped.push_back(row("blank"));
    skipped.back()["blank"] = true;
    skipped.push_back(row("child"));
    skipped.back()["parentSessionId"] = "top";
    skipped.push_back(row("imported"));
    // An empty origin still skips the row: it is the presence of the value that counts, not its
    // text.
    skipped.back()["origin"] = "";
    skipped.push_back(row("old"));
    skipped.back()["formatStatus"] = "legacy";
    Json kept = row("current", true, true);
    kept["formatStatus"] = "current";
    Json nullFormat = row("A-z_09");
    // Null counts as absent for both keys, so this row is kept although it names a parent and a
    // format.
    nullFormat["formatStatus"] = nullptr;
    nullFormat["parentSessionId"] = nullptr;
    // The good rows join the same array, so one reply has to yield exactly these two out of six.
    skipped.push_back(kept);
    skipped.push_back(nullFormat);

    const auto states = DeepSeekHarnessService::sessionStates(reply(listOf(skipped)), rpcId);
    const QList<DeepSeekHarnessSessionState> expected = {{QStringLiteral("current"), true, true},
                                                         {QStringLiteral("A-z_09"), false, true}};
    EXPECT_EQ(states, expected);
    // An empty list is a valid answer, not an error.
    EXPECT_TRUE(DeepSeekHarnessService::sessionStates(reply(listOf(Json::array())), rpcId).isEmpty());
}

TEST(DeepSeekHarnessRepliesTest, OneBadRowFailsTheWholeList)
{
    Json runningBlank = row("b", true, false);
    runningBlank["blank"] = true;
    // A missing flag is refused rather than read as false.
    Json missingFlag = row("m");
    missingFlag.erase("blank");
    const Json rows[] = {
        row("with.dot"),
        row("with space"),
        row("caf\xc3\xa9"),
        row(""),
        row(std::string(257, 'a')),
        Json::array({row("same"), row("same")}),
        row("r", true, false),
        // Would be skipped as blank, but running without an agent is never valid.
        runningBlank,
        missingFlag,
        {{"sessionId", 12}, {"running", false}, {"agentAvailable", true}, {"blank", false}},
    };
    for (const Json& bad : rows) {
        // An array entry is a full item list of its own, needed for the repeated id. Any other
        // entry goes behind a good row, so returning just the good one would fail the test.
        const Json items = bad.is_array() ? bad : Json::array({row("good"), bad});
        EXPECT_EQ(listError(listOf(items)), Case::invalidResponse) << bad.dump();
    }
    // The id length limit is inclusive: 256 characters pass, while the 257 in the table above
    // fail.
    EXPECT_EQ(
        DeepSeekHarnessService::sessionStates(reply(listOf(Json::array({row(std::string(256, 'a'))}))), rpcId)
            .size(),
        1);
}

TEST(DeepSeekHarnessRepliesTest, CapsTheRowsWhileDecoding)
{
    Json rows = Json::array();
    // The ids run from s0 to s499 and must differ, since a repeated id would fail the list for
    // another reason.
    for (int i = 0; i < 500; ++i)
        rows.push_back(row("s" + std::to_string(i)));
    EXPECT_EQ(DeepSeekHarnessService::sessionStates(reply(listOf(rows)), rpcId).size(), 500);
    // The 501st row is refused before any row is looked at, even a bad one.
    rows[0] = row("bad.row");
    rows.push_back(row("s500"));
    EXPECT_EQ(listError(listOf(rows)), Case::responseTooLarge);
}

TEST(DeepSeekHarnessRepliesTest, RefusesEnvelopesThatAnswerSomethingElse)
{
    Json wrongType = listOf(Json::array());
    wrongType["type"] = "server-event";
    Json wrongId = listOf(Json::array());
    // The id is compared with case, so the same digits in lower case belong to another request.
    wrongId["rpcId"] = rpcId.toLower().toStdString();
    Json notOk = listOf(Json::array());
    notOk["result"]["ok"] = false;
    Json noValue = listOf(Json::array());
    noValue["result"].erase("value");
    // For a session list a null value and a missing value are the same error. A balance without a
    // value gives accountUnavailable instead.
    Json nullValue = listOf(Json::array());
    nullValue["result"]["value"] = nullptr;
    // One empty array wrapped 599 times makes 600 nested arrays, and the enclosing object adds one
    // more level. The rest of the document stays a valid empty list.
    Json deep = Json::array();
    for (int i = 0; i < 599; ++i)
        deep = Json::array({deep});
    Json tooDeep = listOf(Json::array());
    tooDeep["extra"] = deep;
    for (const Json& document : {wrongType, wrongId, notOk, noValue, nullValue, tooDeep})
        EXPECT_EQ(listError(document), Case::invalidResponse) << document.dump().substr(0, 120);
    EXPECT_EQ(errorOf([] {
                  auto response = reply(listOf(Json::array()));
                  response.body = "{\"type\":";
                  DeepSeekHarnessService::sessionStates(response, rpcId);
              }),
              Case::invalidResponse);
    // A wrong id followed by the right one is a repeated key, not the right id.
    EXPECT_EQ(errorOf([] {
                  auto response = reply(listOf(Json::array()));
                  // This must match the serialised text byte for byte, which works because dump()
                  // without an indent puts no space after the colon.
                  const QByteArray right = "\"rpcId\":\"" + rpcId.toUtf8() + "\"";
                  response.body.replace(right, "\"rpcId\":\"WRONG\"," + right);
                  // Proves that the replacement took place. Without it the body would still be
                  // valid and the test would not exercise a repeated key.
                  ASSERT_TRUE(response.body.contains("WRONG"));
                  DeepSeekHarnessService::sessionStates(response, rpcId);
              }),
              Case::invalidResponse);
}

TEST(DeepSeekHarnessRepliesTest, WantsExactlyOneJsonContentType)
{
    struct Row
    {
        QList<std::pair<QString, QString>> headers;
        bool accepted;
    };
    // Uses a lower-case header name where reply() uses Content-Type, so the accepted rows also
    // show that the name is matched without regard to case.
    const auto contentType = [](const char* value) {
        return QList<std::pair<QString, QString>>{{QStringLiteral("content-type"), QString::fromUtf8(value)}};
    };
    // Case, parameters and surrounding blanks are tolerated, but the media type itself must be
    // exactly application/json. A missing, empty or repeated header is refused.
    const Row rows[] = {
        {contentType("application/json"), true},
        {contentType("Application/JSON; charset=utf-8"), true},
        {contentType(" \tapplication/json\t;charset=utf-8"), true},
        {contentType("text/json"), false},
        {contentType("application/json-seq"), false},
        {contentType(""), false},
        // Two headers as the network layer joins them.
        {contentType("application/json, application/json"), false},
        {{{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
          {QStringLiteral("content-type"), QStringLiteral("application/json")}},
         false},
        {{}, false},
    };
    for (const auto& [headers, accepted] : rows) {
        auto response = reply(listOf(Json::array()));
        response.headers = headers;
        const auto error = errorOf([&] { DeepSeekHarnessService::sessionStates(response, rpcId); });
        EXPECT_EQ(error, accepted ? std::nullopt : std::optional(Case::invalidResponse));
    }
}

// Amounts are either represented exactly or refused, never rounded or trimmed. The limit is 38
// significant digits: 38 sevens pass, also behind leading zeros, but one more digit on either side
// of the point fails, even a trailing zero. In the last two rows "0." with 126 zeros is 128
// characters long and passes, and 129 characters fail although the value is still zero.
TEST(DeepSeekHarnessRepliesTest, ParsesAmountsExactly)
{
    const std::string digits38(38, '7');
    struct Row
    {
        QString text;
        const char* value; // nullptr: refused
    };
    const Row rows[] = {
        {QStringLiteral("12.50"), "12.5"},
        {QStringLiteral(".5"), "0.5"},
        {QStringLiteral("5."), "5"},
        {QStringLiteral("-3"), "-3"},
        {QStringLiteral("1e3"), "1000"},
        {QStringLiteral("0"), "0"},
        {QStringLiteral("-0e5"), "0"},
        {QString::fromStdString(digits38), "77777777777777777777777777777777777777"},
        // Leading zeros are not significant.
        {QString::fromStdString("000" + digits38), "77777777777777777777777777777777777777"},
        {QString::fromStdString(digits38 + "0"), nullptr},
        {QString::fromStdString("0." + digits38 + "7"), nullptr},
        {QStringLiteral("+1"), nullptr},
        {QStringLiteral("1,000"), nullptr},
        {QStringLiteral(" 1"), nullptr},
        {QStringLiteral("12\n"), nullptr},
        {QStringLiteral("1e"), nullptr},
        {QStringLiteral("0x10"), nullptr},
        {QStringLiteral("NaN"), nullptr},
        {QStringLiteral(""), nullptr},
        {QStringLiteral("1e-200"), nullptr},
        {QStringLiteral("1e300"), nullptr},
        {QStringLiteral("0.") + QString(126, u'0'), "0"},
        {QStringLiteral("0.") + QString(127, u'0'), nullptr},
    };
    for (const Row& row : rows) {
        const QString& text = row.text;
        const char* value = row.value;
        if (value)
            EXPECT_EQ(DeepSeekHarnessService::amount(text), decimal(value)) << text.toStdString();
        else
            EXPECT_EQ(errorOf([&] { DeepSeekHarnessService::amount(text); }), Case::invalidResponse)
                << text.toStdString();
    }
}

// CNY adds up over both lists, 10.5 + 2 = 12.5, while USD exists only in the first. The result is
// sorted by code, so CNY comes first although USD leads the input.
TEST(DeepSeekHarnessRepliesTest, AddsWalletsPerCurrencyInCodeOrder)
{
    const Json own = Json::array({wallet("USD", "1"), wallet("CNY", "10.5")});
    const Json bonus = Json::array({wallet("CNY", "2")});
    const auto wallets = DeepSeekHarnessService::wallets(reply(balanceOf(own, bonus)), rpcId);
    const QList<DeepSeekHarnessBalance::Wallet> expected = {{QStringLiteral("CNY"), decimal("12.5")},
                                                            {QStringLiteral("USD"), decimal("1")}};
    EXPECT_EQ(wallets, expected);
    // One of the two lists may be empty as long as the other has a wallet; two empty lists are
    // refused in the next test.
    EXPECT_EQ(DeepSeekHarnessService::wallets(reply(balanceOf(Json::array(), bonus)), rpcId).size(), 1);
}

TEST(DeepSeekHarnessRepliesTest, RefusesBalancesItCannotAddUp)
{
    // Repeats a single currency, so the row count can grow without adding a new currency to the
    // result.
    const auto rows = [](int count) {
        Json list = Json::array();
        for (int i = 0; i < count; ++i)
            list.push_back(wallet("CNY", "1"));
        return list;
    };
    Json notOk = balanceOf(rows(1), rows(1));
    notOk["result"]["ok"] = false;
    Json noValue = balanceOf(rows(1), rows(1));
    noValue["result"].erase("value");
    Json walletObject = balanceOf(rows(1), rows(1));
    // A single wallet object in place of the list is refused, not treated as a list of one.
    walletObject["result"]["value"]["value"] = wallet("CNY", "1");
    struct Row
    {
        Json document;
        Case error;
    };
    // The cap of 32 rows applies to both lists together: 20 + 13 = 33 is too large, just like 33 +
    // 0. A failed status is reported as balanceUnavailable even though both lists are missing, so
    // the status has to be judged before the lists are required.
    const Row cases[] = {
        {balanceOf(rows(1), nullptr), Case::invalidResponse},
        {balanceOf(Json::array(), Json::array()), Case::invalidResponse},
        {balanceOf(Json::array({wallet("cny", "1")}), Json::array()), Case::invalidResponse},
        {balanceOf(Json::array({wallet("EUR", "1")}), Json::array()), Case::invalidResponse},
        {balanceOf(Json::array({wallet("CNY", "1 000")}), Json::array()), Case::invalidResponse},
        {balanceOf(rows(1), rows(1), "pending"), Case::invalidResponse},
        {balanceOf(nullptr, nullptr, "failed"), Case::balanceUnavailable},
        {notOk, Case::invalidResponse},
        {noValue, Case::accountUnavailable},
        {walletObject, Case::invalidResponse},
        {balanceOf(rows(20), rows(13)), Case::responseTooLarge},
        {balanceOf(rows(33), Json::array()), Case::responseTooLarge},
        // 1e38 + 1 needs 39 digits: no exact sum.
        {balanceOf(Json::array({wallet("USD", "1e38")}), Json::array({wallet("USD", "1")})),
         Case::invalidResponse},
    };
    for (const auto& [document, error] : cases)
        EXPECT_EQ(balanceError(document), error) << document.dump().substr(0, 160);
    // Exactly 32 rows are still accepted, and repeated entries of one currency are summed: 32
    // times 1 gives 32.
    EXPECT_EQ(DeepSeekHarnessService::wallets(reply(balanceOf(rows(20), rows(12))), rpcId).first().amount,
              decimal("32"));
}

TEST(DeepSeekHarnessRepliesTest, WritesTheRequestEnvelopes)
{
    const Json list = Json::parse(DeepSeekHarnessService::listRequestBody(rpcId).toStdString());
    // Compares the whole document, so an additional key fails as well. The extra parentheses keep
    // the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(list, (Json{{"type", "client-request"},
                          {"rpcId", rpcId.toStdString()},
                          {"method", "session/list"},
                          {"payload", {{"args", {{"_request", Json::object()}}}}}}));
    const Json balance = Json::parse(DeepSeekHarnessService::balanceRequestBody(rpcId).toStdString());
    EXPECT_EQ(balance["method"], "account/getBalance");
    // The locale and the time zone offset are checked only for presence and type, so the test does
    // not depend on the settings of the machine.
    const Json& client = balance["payload"]["args"]["client"];
    EXPECT_EQ(client["version"], "0.2.1-rc.5");
    EXPECT_FALSE(client["locale"].get<std::string>().empty());
    EXPECT_TRUE(client["timezoneOffsetSeconds"].is_number_integer());
}

} // namespace deepSeekHarnessRepliesTest
