/*
 * These tests read a session's history through the client from a scripted app-server and check the
 * requests sent, the messages returned and the errors raised. A read asks for the account, then
 * for the thread, its turns and the thread again; comparing the two update times reveals a thread
 * that changed in between. Each test writes its script before it starts the client.
 */
#include "core/codex/appserver/CodexAnswerFields.h"
#include "tests/core/codex/appserver/CodexClientFixture.h"

namespace ferrolune::test::codexHistoryReadTest {
namespace {

using Json = nlohmann::json;
using Case = CodexReadErrorCase;
using Methods = std::vector<std::string>;

class CodexHistoryReadTest : public CodexClientFixture
{
protected:
    // The client strips the prefix: the requests carry the bare UUID as threadId.
    const QString sessionID = QStringLiteral("codex-live:") + QString::fromStdString(uuid(7));

    static Json turn(const std::string& id, const std::string& text)
    {
        return {{"id", id},
                {"completedAt", 100},
                {"items", {{{"type", "agentMessage"}, {"id", "a"}, {"text", text}}}}};
    }

    // Answers for a history read: the account, two thread reads and the turns, newest first.
    void script(Json account, Json firstUpdate, Json secondUpdate, Json turnsAnswer)
    {
        // Every method has a list of answers. thread/read gets two, one for the read before the
        // turns and one for the read after them.
        fake.write({{"answers",
                     {{"account/read", {{{"result", {{"account", account}}}}}},
                      {"thread/read",
                       {{{"result", {{"thread", {{"updatedAt", firstUpdate}}}}}},
                        {{"result", {{"thread", {{"updatedAt", secondUpdate}}}}}}}},
                      {"thread/turns/list", {{{"result", turnsAnswer}}}}}}});
    }
};

TEST_F(CodexHistoryReadTest, readsLatestTurnsOldestFirst)
{
    const Json account = {{"type", "chatgpt"}, {"email", "a@example.com"}};
    script(account, 1700000000, 1700000000,
           {{"data", {turn("t3", "three"), turn("t2", "two"), turn("t1", "one")}}});
    const auto client = start();
    // The account key is the digest of type and email joined by a colon, so it must match the
    // scripted account exactly.
    const QString key = CodexAnswerFields::digest(QStringLiteral("chatgpt:a@example.com"));
    const CodexHistoryResult result = client->readHistory(sessionID, key);

    // The order matters here: the turns must lie between the two thread reads, or a change during
    // the listing would go undetected.
    EXPECT_EQ(fake.methods(), (Methods{"initialize", "account/read", "thread/list", "thread/read",
                                       "thread/turns/list", "thread/read"}));
    const std::vector<Json> requests = fake.requests();
    EXPECT_EQ(requests[2]["params"], Json::parse(R"({"limit": 1, "useStateDbOnly": true})"));
    EXPECT_EQ(requests[3]["params"], (Json{{"threadId", uuid(7)}, {"includeTurns", false}}));
    EXPECT_EQ(requests[4]["params"],
              (Json{{"threadId", uuid(7)}, {"limit", 5}, {"itemsView", "full"}, {"sortDirection", "desc"}}));
    // The server lists t3, t2, t1 and the result is reversed, so index 0 holds t1 and index 2 the
    // text "three". A message id joins turn and item, as in "t1:a".
    ASSERT_EQ(result.messages.size(), 3);
    EXPECT_EQ(result.messages[0].id, QStringLiteral("t1:a"));
    EXPECT_EQ(result.messages[2].text, QStringLiteral("three"));
    EXPECT_FALSE(result.hasMore);
    EXPECT_EQ(result.sourceUpdatedAt, instantFromUnix(1700000000));
    EXPECT_EQ(result.accountKey, key);
}

TEST_F(CodexHistoryReadTest, morePagesOrCutTextsAnnounceMore)
{
    // A next cursor alone is enough to announce more. The empty account is accepted because no key
    // is expected.
    script(Json::object(), 5, 5, {{"data", {turn("t1", "short")}}, {"nextCursor", "older"}});
    EXPECT_TRUE(start()->readHistory(sessionID, std::nullopt).hasMore);

    // No cursor this time: the text of 100000 characters is cut, and that also counts as more.
    script(Json::object(), 5, 5, {{"data", {turn("t1", std::string(100000, 'x'))}}});
    EXPECT_TRUE(start()->readHistory(sessionID, std::nullopt).hasMore);
}

TEST_F(CodexHistoryReadTest, failures)
{
    // The first update time is 5 in every case, so a second one of 6, or a null one, makes the
    // read fail. An account without an email cannot confirm the expected key and counts as
    // changed. The last two cases have sound update times and fail on the turns themselves: no
    // data field, or a turn whose id is a number.
    const struct
    {
        const char* name;
        Json account;
        Json secondUpdate;
        Json turnsAnswer;
        std::optional<QString> expectedKey;
        Case reason;
    } cases[] = {
        {"noEmailWithExpectedKey",
         {{"type", "chatgpt"}},
         5,
         {{"data", Json::array()}},
         QStringLiteral("key"),
         Case::accountChanged},
        {"updatedAtMoved", Json::object(), 6, {{"data", Json::array()}}, std::nullopt, Case::requestFailed},
        {"secondThreadMissing",
         Json::object(),
         nullptr,
         {{"data", Json::array()}},
         std::nullopt,
         Case::requestFailed},
        {"turnsWithoutData", Json::object(), 5, Json::object(), std::nullopt, Case::invalidResponse},
        {"undecodableTurn",
         Json::object(),
         5,
         {{"data", {{{"id", 1}}}}},
         std::nullopt,
         Case::invalidResponse},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        script(testCase.account, 5, testCase.secondUpdate, testCase.turnsAnswer);
        // Started outside expectFailure, so an error on starting is not mistaken for the expected
        // one.
        const auto client = start();
        expectFailure(testCase.reason, [&] { client->readHistory(sessionID, testCase.expectedKey); });
    }
}

TEST_F(CodexHistoryReadTest, foreignSessionMakesNoRequest)
{
    const auto client = start();
    // One id has the right prefix but no UUID, the other a valid UUID under another prefix; both
    // parts are needed.
    for (const QString& id : {QStringLiteral("codex-live:not-a-uuid"),
                              QStringLiteral("local-directory:") + QString::fromStdString(uuid(7))})
        expectFailure(Case::invalidResponse, [&] { client->readHistory(id, std::nullopt); });
    // The initialize comes from starting the client, so both ids were refused before anything was
    // sent for them.
    EXPECT_EQ(fake.methods(), Methods{"initialize"});
}

} // namespace
} // namespace ferrolune::test::codexHistoryReadTest
