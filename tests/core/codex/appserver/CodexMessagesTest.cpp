/*
 * Checks how CodexReadOnlyClient::decodeMessages flattens a JSON array of turns into one list of
 * conversation messages. A table carries most cases: a row's JSON text is parsed, decoded and
 * compared with the expected list, or has to end in a CodexReadError with the reason
 * invalidResponse. A separate test builds a text too long for a table row and checks where the
 * decoder cuts it.
 */
#include "core/codex/appserver/CodexReadOnlyClient.h"

#include <gtest/gtest.h>

namespace ferrolune::codexMessagesTest {
namespace {

using Json = nlohmann::json;
using Role = ConversationMessage::Role;

struct MessagesCase
{
    // Becomes the suffix of the test's name through caseName, so it has to be unique in the table
    // and hold only letters, digits and underscores.
    const char* name;
    const char* turns;
    // Empty with `fails`.
    QList<ConversationMessage> expected;
    bool fails = false;
};

ConversationMessage message(const char* id, Role role, const char* text, double unixDate)
{
    return ConversationMessage{QString::fromUtf8(id), role, QString::fromUtf8(text),
                               instantFromUnix(unixDate)};
}

class CodexMessagesTable : public testing::TestWithParam<MessagesCase>
{};

TEST_P(CodexMessagesTable, decodesTurns)
{
    const MessagesCase& testCase = GetParam();
    const Json turns = Json::parse(testCase.turns);
    if (testCase.fails) {
        try {
            CodexReadOnlyClient::decodeMessages(turns);
            ADD_FAILURE() << "decoded";
        } catch (const CodexReadError& error) {
            EXPECT_EQ(error.reason(), CodexReadErrorCase::invalidResponse);
        }
        return;
    }
    EXPECT_EQ(CodexReadOnlyClient::decodeMessages(turns), testCase.expected);
}

std::string caseName(const testing::TestParamInfo<MessagesCase>& info)
{
    return info.param.name;
}

// An id joins the turn's id and the item's; without an item id the zero-based position among all
// items is used, so the fourth item gives "t:3" although the three before it yield no message.
// User messages are dated by startedAt, agent messages by completedAt or else startedAt, and by 0
// when neither is a number. Texts of one user message are joined by a newline, skipping images and
// entries without text.
INSTANTIATE_TEST_SUITE_P(
    Values, CodexMessagesTable,
    testing::Values(
        MessagesCase{"none", "[]", {}}, MessagesCase{"emptyItems", R"([{"id":"t","items":[]}])", {}},
        MessagesCase{"numericTurnIDFailsAll",
                     R"([{"id":"t","items":[{"type":"agentMessage","text":"kept?"}]},{"id":7,"items":[]}])",
                     {},
                     true},
        MessagesCase{"emptyTurnFails", "[{}]", {}, true},
        MessagesCase{"itemsNotObjects", R"([{"id":"t","items":[1]}])", {}, true},
        MessagesCase{"imageAndTwoTexts",
                     R"([{"id":"t","startedAt":100,"items":[{"type":"userMessage","id":"u","content":[
                         {"type":"text","text":"one"},{"type":"image","url":"x"},{"type":"text"},
                         {"type":"text","text":"two"}]}]}])",
                     {message("t:u", Role::user, "one\ntwo", 100)}},
        MessagesCase{
            "indexWhenNoItemID",
            R"([{"id":"t","completedAt":9,"items":[{"type":"reasoning"},{"type":"agentMessage","text":""},
                         {"kind":"x"},{"type":"agentMessage","text":"fourth"}]}])",
            {message("t:3", Role::assistant, "fourth", 9)}},
        MessagesCase{"agentDatedByStartWithoutCompletion",
                     R"([{"id":"t","startedAt":5,"items":[{"type":"agentMessage","id":"a","text":"x"}]}])",
                     {message("t:a", Role::assistant, "x", 5)}},
        MessagesCase{"noDatesGiveReference",
                     R"([{"id":"t","startedAt":"soon","items":[{"type":"agentMessage","id":"a","text":"x"},
                         {"type":"userMessage","id":"u","content":[{"type":"text","text":"y"}]}]}])",
                     {message("t:a", Role::assistant, "x", 0), message("t:u", Role::user, "y", 0)}},
        MessagesCase{"userByStartAgentByCompletion",
                     R"([{"id":"t","startedAt":1,"completedAt":2,"items":[
                         {"type":"userMessage","id":"u","content":[{"type":"text","text":"q"}]},
                         {"type":"agentMessage","id":"a","text":"r"}]}])",
                     {message("t:u", Role::user, "q", 1), message("t:a", Role::assistant, "r", 2)}}),
    caseName);

TEST(CodexMessagesTest, textsAreCutAtTheCharacterLimit)
{
    // Each "e" plus a combining accent is one character of two code units.
    QString text;
    // The bound is inclusive, so the text is exactly one character longer than the limit.
    for (int index = 0; index <= CodexReadOnlyClient::maximumMessageCharacters; ++index)
        text += QStringLiteral("e\u0301");
    const Json turns = {{{"id", "t"}, {"items", {{{"type", "agentMessage"}, {"text", text.toStdString()}}}}}};
    const QList<ConversationMessage> messages = CodexReadOnlyClient::decodeMessages(turns);
    ASSERT_EQ(messages.size(), 1);
    // QString::left counts UTF-16 code units, hence the factor of two. A decoder that counted
    // units instead of characters would keep only half of this.
    EXPECT_EQ(messages[0].text, text.left(2 * CodexReadOnlyClient::maximumMessageCharacters));
}

} // namespace
} // namespace ferrolune::codexMessagesTest
