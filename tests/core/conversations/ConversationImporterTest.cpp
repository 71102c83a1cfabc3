/*
 * Feeds in-memory documents to ConversationImporter::decode and to the functions of
 * ConversationImportRules, and checks the exact error or value that comes back, down to the path
 * of a refused field. Portable documents are assembled as text from the inside out: message goes
 * into session, session into portable, and repeated makes the long lists that the count limits
 * need. Tables pair inputs with outcomes, and several inputs break two rules at once so that the
 * result shows which check comes first. Tests that compare localized text fix the language with
 * ScopedLanguage.
 */
#include "core/conversations/ConversationImporter.h"

#include "../storage/ScopedLanguage.h"
#include "core/conversations/ConversationImportRules.h"
#include "core/conversations/ImportedSessionRepository.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace ferrolune::conversationImporterTest {
namespace {

using namespace Qt::StringLiterals;
using Case = ConversationImportError::Case;

// Returns the error so that callers can compare it whole. If decoding succeeds, the failure is
// already recorded when the placeholder is returned, so even a case expecting noConversations
// cannot pass by accident. Exceptions of other types are not caught here.
ConversationImportError decodeError(const QByteArray& bytes, ConversationImportFormat format)
{
    try {
        ConversationImporter::decode(bytes, format);
    } catch (const ConversationImportError& error) {
        return error;
    }
    ADD_FAILURE() << "decoded without error";
    return ConversationImportError(Case::noConversations);
}

// Both arguments are pasted in as raw JSON, so a test can pass broken or extra content. The top
// argument replaces only the version member; provider and export date are fixed, and tests change
// the provider by replacing the quoted "codex" afterwards.
QByteArray portable(const std::string& sessions, const std::string& top = R"("schemaVersion":1)")
{
    return QByteArray::fromStdString(
        "{" + top + R"(,"provider":"codex","exportedAt":"2024-01-01T00:00:00Z","sessions":[)" + sessions +
        "]}");
}

// The extra argument must end with its own comma, because the messages member follows directly.
// Passing an empty string leaves the summary out.
std::string session(const std::string& id, const std::string& messages = "",
                    const std::string& extra = R"("summary":"s",)")
{
    return R"({"id":")" + id + R"(","title":"T","projectName":"p","updatedAt":"2024-01-01T00:00:00Z",)" +
           extra + R"("messages":[)" + messages + "]}";
}

// Values are inserted without escaping, so a quote or backslash in an argument would change the
// JSON.
std::string message(const std::string& id, const std::string& role = "user", const std::string& text = "hi")
{
    return R"({"id":")" + id + R"(","role":")" + role + R"(","text":")" + text +
           R"(","date":"2024-01-01T00:00:00Z"})";
}

// Puts a comma before every item but the first, so a count of zero gives an empty list.
std::string repeated(int count, const std::function<std::string(int)>& item)
{
    std::string result;
    for (int i = 0; i < count; ++i)
        result += (i ? "," : "") + item(i);
    return result;
}

TEST(ConversationImporter, sizeIsTestedBeforeAnything)
{
    QByteArray exact = portable(session("a"));
    // Trailing spaces are legal after a JSON document, so this pads the file to exactly the limit
    // without changing its meaning. One more space must be refused, and with the same error in all
    // three formats, although the text is a portable document.
    exact.append(QByteArray(ConversationImporter::maximumFileBytes - exact.size(), ' '));
    EXPECT_EQ(ConversationImporter::decode(exact, ConversationImportFormat::portableJSON).sessions.size(), 1);
    exact.append(' ');
    for (const auto format : {ConversationImportFormat::portableJSON, ConversationImportFormat::codexJSONL,
                              ConversationImportFormat::claudeJSONL})
        EXPECT_EQ(decodeError(exact, format), ConversationImportError(Case::fileTooLarge));
}

TEST(ConversationImporter, portableRefusalsNameTheirField)
{
    // Makes one message per index; the count comes from the repeated call. In the total limit case
    // 100 sessions of 50 messages give 5000 and the last session adds one, so the limit is on the
    // whole file and not on a session. The ids m0 to m49 recur across those sessions without
    // counting as duplicates.
    const auto fifty = [](int i) { return message("m" + std::to_string(i)); };
    // The spelling of a path tells the stage of the refusal. "sessions.[1]" comes from reading the
    // fields, as with a missing key or an unknown role; "sessions[1]" comes from later checks on
    // values that were read, such as a blank id. Indexes start at 0 in both.
    const struct
    {
        const char* name;
        QByteArray bytes;
        ConversationImportError expected;
    } cases[] = {
        {"version beats broken content", R"({"schemaVersion":2,"sessions":7})",
         ConversationImportError(Case::unsupportedSchemaVersion)},
        {"not JSON", "{", ConversationImportError::invalidJSON()},
        {"invalid UTF-8", "{\"schemaVersion\":1,\"provider\":\"\xff\"}",
         ConversationImportError::invalidJSON()},
        {"array at the root", "[]", ConversationImportError::invalidField({})},
        {"no version", R"({"provider":"x"})", ConversationImportError::invalidField(u"schemaVersion"_s)},
        {"coding path of a bad role", portable(session("a") + "," + session("b", message("m", "system"))),
         ConversationImportError::invalidField(u"sessions.[1].messages.[0].role"_s)},
        {"missing key",
         portable(R"({"id":"a","title":"T","updatedAt":"2024-01-01T00:00:00Z","messages":[]})"),
         ConversationImportError::invalidField(u"sessions.[0].projectName"_s)},
        {"blank message id", portable(session("a") + "," + session("b", message(" "))),
         ConversationImportError::invalidField(u"sessions[1].messages[0].id"_s)},
        {"blank provider", R"({"schemaVersion":1,"provider":" ","exportedAt":"x","sessions":[]})",
         ConversationImportError::invalidField(u"provider"_s)},
        {"bad export date", R"({"schemaVersion":1,"provider":"c","exportedAt":"x","sessions":[]})",
         ConversationImportError::invalidDate(u"exportedAt"_s)},
        {"201 sessions, all untitled",
         portable(repeated(201,
                           [](int i) {
                               // Every one of these sessions also has a blank title and a bad
                               // date, so the expected tooManySessions shows that the count is
                               // tested before those values.
                               return R"({"id":"s)" + std::to_string(i) +
                                      R"(","title":" ","projectName":"","updatedAt":"x","messages":[]})";
                           })),
         ConversationImportError(Case::tooManySessions)},
        {"5001 messages over sessions",
         portable(
             repeated(100, [&](int i) { return session("s" + std::to_string(i), repeated(50, fifty)); }) +
             "," + session("last", message("x"))),
         ConversationImportError(Case::tooManyMessages)},
        {"duplicate session", portable(session("a") + "," + session("a")),
         ConversationImportError(Case::duplicateSessionID)},
        {"duplicate message", portable(session("a", message("m") + "," + message("m"))),
         ConversationImportError(Case::duplicateMessageID)},
        {"no summary, no messages", portable(session("a", "", "")),
         ConversationImportError::invalidField(u"sessions[0].summary"_s)},
        {"no sessions", portable(""), ConversationImportError(Case::noConversations)},
        {"a refused session keeps its place",
         portable(session("a") + "," + session("b", "", R"("summary":"s","x":[{},{}],)") + ",{},{},7"),
         ConversationImportError::invalidField(u"sessions.[2].id"_s)},
        {"a refused message keeps its place",
         portable(session("a", message("m") + "," + message("n") + R"(,{"id":"o","role":"user"},{})")),
         ConversationImportError::invalidField(u"sessions.[0].messages.[2].text"_s)},
        {"a field of the wrong kind, however large", portable(R"({"id":[{},{},{"a":[{}]}]})"),
         ConversationImportError::invalidField(u"sessions.[0].id"_s)},
        {"the last sessions count",
         portable("{}").chopped(1) + R"(,"sessions":[)" + QByteArray::fromStdString(session("a", "", "")) +
             "]}",
         ConversationImportError::invalidField(u"sessions[0].summary"_s)},
        {"broken text after many sessions",
         portable(repeated(300, [](int) { return std::string("{}"); })) + "x",
         ConversationImportError::invalidJSON()},
        {"201 sessions then a refused one",
         portable(repeated(201, [](int i) { return session("s" + std::to_string(i)); }) + ",{}"),
         ConversationImportError::invalidField(u"sessions.[201].id"_s)},
        {"5001 messages then a refused one keeps its place",
         portable(session("a") + "," + session("b", repeated(5001, fifty) + "," + message("x", "system"))),
         ConversationImportError::invalidField(u"sessions.[1].messages.[5001].role"_s)},
        {"past a limit, a blank provider comes first",
         portable(repeated(201, [](int i) { return session("s" + std::to_string(i)); }))
             .replace("codex", " "),
         ConversationImportError::invalidField(u"provider"_s)},
    };
    // The late cases fix the order of refusals. A session that cannot be read beats the session
    // limit, so reading goes on past 201 sessions and reports index 201; likewise the bad role
    // after 5001 messages is reported at index 5001. A blank provider also comes before the limit,
    // and text broken after the end beats everything inside. With two "sessions" members, the
    // later one is used.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(decodeError(test.bytes, ConversationImportFormat::portableJSON), test.expected);
    }
}

TEST(ConversationImporter, portableSessionsKeepWhatTheFileSays)
{
    // A version written as 1.0 counts as 1. The ids "a" and "a " stay two sessions because the
    // trailing space is kept and escaped as %20; trimming it would make them duplicates.
    const auto batch =
        ConversationImporter::decode(portable(session("a", message("m", "user", "")) + "," +
                                                  session("a ", message("m"), "") + "," + session("x/1"),
                                              R"("schemaVersion":1.0)")
                                         .replace("\"codex\"", "\"Kimi Code\""),
                                     ConversationImportFormat::portableJSON);
    ASSERT_EQ(batch.sessions.size(), 3);
    EXPECT_EQ(batch.sessions[0].id, u"import:Kimi%20Code:a"_s);
    // Empty message text is accepted, unlike a blank id. A null QString compares equal to an empty
    // one, so this tests only for emptiness.
    EXPECT_EQ(batch.sessions[0].messages[0].text, QString());
    EXPECT_EQ(batch.sessions[0].messages[0].id, u"import:Kimi%20Code:a:message:id:m"_s);
    EXPECT_EQ(batch.sessions[1].id, u"import:Kimi%20Code:a%20"_s);
    // The file gives this session no summary, so it is filled from its message. With neither a
    // summary nor messages the session would be refused.
    EXPECT_EQ(batch.sessions[1].summary, u"hi"_s);
    EXPECT_EQ(batch.sessions[2].id, u"import:Kimi%20Code:x%2F1"_s);
    EXPECT_TRUE(batch.sessions[2].messages.isEmpty());
    EXPECT_EQ(batch.sessions[2].evidence, EvidenceKind::imported);
    // Runs the repository's own validation over the result, so the importer cannot produce
    // sessions that the archive would reject.
    EXPECT_NO_THROW(ImportedSessionRepository::validate({1, batch.sessions, false}));
}

TEST(ConversationImporter, identifiersAreBoundedWhereTheyAreRead)
{
    const std::string longest(256, 'a');
    const std::string tooLong(257, 'a');
    // 129 two-byte characters: 258 bytes.
    std::string accents;
    for (int i = 0; i < 129; ++i)
        accents += "\xc3\xa9";
    const std::string uuid = "0196a5b2-7c1e-7d3a-9f10-2b4c6d8e0a1f";
    const auto codex = [](const std::string& sessionID, const std::string& itemID) {
        return QByteArray::fromStdString(
            R"({"type":"session_meta","payload":{"id":")" + sessionID +
            R"(","timestamp":"2024-05-01T10:00:00Z"}})"
            "\n"
            R"({"type":"response_item","timestamp":"2024-05-01T10:00:01Z","payload":{"type":"message",)"
            R"("role":"user","id":")" +
            itemID +
            R"(","content":[{"type":"input_text","text":"Hi"}]}})"
            "\n");
    };
    const auto claude = [](const std::string& sessionID, const std::string& id, const std::string& parent) {
        return QByteArray::fromStdString(
            R"({"type":"user","uuid":"p","sessionId":")" + sessionID +
            R"(","timestamp":"2024-05-01T10:00:00Z","message":{"role":"user","content":"Hi"}})"
            "\n"
            R"({"type":"assistant","uuid":")" +
            id + R"(","parentUuid":")" + parent + R"(","sessionId":")" + sessionID +
            R"(","timestamp":"2024-05-01T10:00:01Z","message":{"role":"assistant","content":"Yo"}})"
            "\n");
    };
    // The quotes are part of the search text, so only the whole provider value is replaced.
    const auto withProvider = [](const std::string& provider) {
        return portable(session("a")).replace("\"codex\"", QByteArray::fromStdString('"' + provider + '"'));
    };
    const struct
    {
        const char* name;
        QByteArray bytes;
        ConversationImportFormat format;
        // Without a value the input must decode. The rollout name there has 64 bytes and the item
        // name 76, well within the 256 allowed, so the limit leaves room for ids longer than a
        // plain UUID.
        std::optional<QString> refusedPath;
    } cases[] = {
        {"portable ids of 256 bytes", withProvider(longest).replace("\"a\"", '"' + longest + '"'),
         ConversationImportFormat::portableJSON, std::nullopt},
        {"portable session id", portable(session(tooLong)), ConversationImportFormat::portableJSON,
         u"sessions.[0].id"_s},
        {"portable message id in two-byte characters", portable(session("a", message(accents))),
         ConversationImportFormat::portableJSON, u"sessions.[0].messages.[0].id"_s},
        {"portable provider", withProvider(tooLong), ConversationImportFormat::portableJSON, u"provider"_s},
        {"codex rollout and item names", codex("rollout-2025-05-01T10-00-00-" + uuid, "msg_" + uuid + uuid),
         ConversationImportFormat::codexJSONL, std::nullopt},
        {"codex session id", codex(tooLong, "m"), ConversationImportFormat::codexJSONL,
         u"line[1].payload.id"_s},
        {"codex item id", codex("s", tooLong), ConversationImportFormat::codexJSONL, u"line[2].payload.id"_s},
        {"claude uuids", claude(uuid, uuid, "p"), ConversationImportFormat::claudeJSONL, std::nullopt},
        {"claude session id", claude(tooLong, "m", "p"), ConversationImportFormat::claudeJSONL,
         u"line[1].sessionId"_s},
        {"claude uuid", claude("s", tooLong, "p"), ConversationImportFormat::claudeJSONL, u"line[2].uuid"_s},
        {"claude parent uuid", claude("s", "m", tooLong), ConversationImportFormat::claudeJSONL,
         u"line[2].parentUuid"_s},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        if (test.refusedPath)
            EXPECT_EQ(decodeError(test.bytes, test.format),
                      ConversationImportError::identifierTooLong(*test.refusedPath));
        else
            EXPECT_NO_THROW(ConversationImporter::decode(test.bytes, test.format));
    }
}

TEST(ConversationImportRules, datesAreStrict)
{
    // 2024-02-29T15:59:59.5Z, seconds since 2001.
    const Instant leapDay = 730915199.5;
    // The first four rows are one moment: 23:59:59.5 less 8 hours, and 09:59:59.5 on 1 March less
    // 18 hours, both give 15:59:59.5 on 29 February, as does 21:59:59.5 on the 28th plus 18 hours.
    // Offsets end at 18:00 and fractions at nine digits, so 18:01 and a tenth digit are refused.
    // The last row starts with a full-width digit, which does not count as a digit here.
    const struct
    {
        const char* text;
        std::optional<Instant> expected;
    } cases[] = {
        {"2024-02-29T23:59:59.5+08:00", leapDay},
        {"2024-02-29T15:59:59.500000000Z", leapDay},
        {"2024-03-01T09:59:59.5+18:00", leapDay},
        {"2024-02-28T21:59:59.5-18:00", leapDay},
        {"0001-01-01T00:00:00Z", -63113904000.0},
        {"2024-01-01T10:00:00+18:01", std::nullopt},
        {"2024-01-01T10:00:00+19:00", std::nullopt},
        {"2024-01-01T10:00:00+24:00", std::nullopt},
        {"2023-02-29T10:00:00Z", std::nullopt},
        {"2024-02-30T10:00:00Z", std::nullopt},
        {"2024-01-01T24:00:00Z", std::nullopt},
        {"2024-01-01T10:00:60Z", std::nullopt},
        {"2024-01-01T10:00:00.1234567890Z", std::nullopt},
        {"2024-01-01T10:00:00.Z", std::nullopt},
        {"2024-01-01T10:00:00+0800", std::nullopt},
        {"2024-01-01 10:00:00Z", std::nullopt},
        {"2024-01-01t10:00:00Z", std::nullopt},
        {"2024-01-01T10:00:00z", std::nullopt},
        {"2024-01-01T10:00:00", std::nullopt},
        {"0000-01-01T00:00:00Z", std::nullopt},
        {"2024-13-01T00:00:00Z", std::nullopt},
        {"２024-01-01T00:00:00Z", std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        if (test.expected) {
            EXPECT_DOUBLE_EQ(ConversationImportRules::parseDate(QString::fromUtf8(test.text), u"d"_s),
                             *test.expected);
        } else {
            EXPECT_THROW(ConversationImportRules::parseDate(QString::fromUtf8(test.text), u"d"_s),
                         ConversationImportError);
        }
    }
}

TEST(ConversationImportRules, identifiersEscapeEveryReservedByte)
{
    EXPECT_EQ(ConversationImportRules::importedSessionID(AgentProvider::codex, u"a b"_s),
              u"import:codex:a%20b"_s);
    // The session id goes in as it is, already escaped, so its %20 does not become %2520. Only the
    // message's own id is escaped, byte by byte in UTF-8: "é" gives %C3%A9.
    EXPECT_EQ(ConversationImportRules::importedMessageID(u"import:codex:a%20b"_s, u"mé"_s),
              u"import:codex:a%20b:message:id:m%C3%A9"_s);
    // Escaping the colon keeps it free as the separator between the parts of an id, and escaping
    // the percent sign keeps "%3A" in a source id distinct from an escaped colon.
    EXPECT_EQ(ConversationImportRules::escaped(u"%~-._:"_s), u"%25~-._%3A"_s);
}

TEST(ConversationImportRules, titlesTakeTheFirstNonEmptyLine)
{
    // The fallback title is localized, so the expected English text depends on this guard.
    const test::ScopedLanguage english(LuneLanguage::english);
    const auto user = [](const QString& text) {
        return ConversationMessage{u"m"_s, ConversationMessage::Role::user, text, 0};
    };
    const ConversationMessage assistant{u"a"_s, ConversationMessage::Role::assistant, u"Answer"_s, 0};
    // The emoji is three code points joined into one visible character, five UTF-16 units long. It
    // counts as the 80th character, so the expected title has 84 units; a cut by units would split
    // it.
    const QString emoji = QString(79, u'x') + u"👩‍💻"_s + u"tail"_s;
    // An empty line is skipped, but a line holding just a space is chosen as the first non-empty
    // one and trimmed to nothing, which leads to the fallback title and not to "Fix it". The
    // user's message goes before an earlier assistant message, which serves only when there is no
    // user message.
    const struct
    {
        const char* name;
        QList<ConversationMessage> messages;
        QString expected;
    } cases[] = {
        {"trimmed second line", {assistant, user(u"\n  Fix the build  \nmore"_s)}, u"Fix the build"_s},
        {"blank first line falls back", {user(u" \nFix it"_s)}, u"Codex imported conversation"_s},
        {"line separator", {user(u"One\u2028Two"_s)}, u"One"_s},
        {"no user message", {assistant}, u"Answer"_s},
        {"no messages", {}, u"Codex imported conversation"_s},
        {"cut at 80 characters", {user(QString(200, u'a'))}, QString(80, u'a')},
        {"emoji kept whole", {user(emoji)}, QString(79, u'x') + u"👩‍💻"_s},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(ConversationImportRules::derivedTitle(test.messages, AgentProvider::codex), test.expected);
    }
}

TEST(ConversationImportRules, projectLabelIsTheLastComponent)
{
    const test::ScopedLanguage english(LuneLanguage::english);
    // The trailing slash adds no empty component. Backslashes separate as well, and a path with no
    // component left gives the fallback label.
    EXPECT_EQ(ConversationImportRules::projectLabel(u"/Users/me/work/app/"_s), u"app"_s);
    EXPECT_EQ(ConversationImportRules::projectLabel(u"C:\\src\\tool"_s), u"tool"_s);
    EXPECT_EQ(ConversationImportRules::projectLabel(u"/"_s), ConversationImportRules::fallbackProjectLabel());
    EXPECT_EQ(ConversationImportRules::projectLabel(QString()),
              ConversationImportRules::fallbackProjectLabel());
}

TEST(ConversationImportRules, jsonLinesNumberEveryLine)
{
    const struct
    {
        const char* name;
        QByteArray bytes;
        std::optional<ConversationImportError> expected;
        QList<qint64> lines;
    } cases[] = {
        {"array on line 2", "  \t\r\n[1]\n", ConversationImportError::invalidJSON(2), {}},
        {"string line", "{}\n\"x\"", ConversationImportError::invalidJSON(2), {1}},
        {"invalid UTF-8", "{}\n{\"a\":\"\xc3\"}\n", ConversationImportError::invalidJSON(), {}},
        {"deep nesting",
         QByteArray(600, '[') + QByteArray(600, ']'),
         ConversationImportError::invalidJSON(1),
         {}},
        {"no final line feed", "{}\n\n{}", std::nullopt, {1, 3}},
        {"final line feed", "{}\n", std::nullopt, {1}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Kept outside the try block so that the lines delivered before an error can be checked
        // along with the error.
        QList<qint64> seen;
        std::optional<ConversationImportError> error;
        try {
            ConversationImportRules::forEachJSONLine(test.bytes, JsonKeep::all(),
                                                     [&seen](const Json&, qint64 n) { seen.append(n); });
        } catch (const ConversationImportError& thrown) {
            error = thrown;
        }
        EXPECT_EQ(error, test.expected);
        EXPECT_EQ(seen, test.lines);
    }
}

TEST(ConversationImportError, messagesCarryTheirPayload)
{
    const test::ScopedLanguage english(LuneLanguage::english);
    EXPECT_EQ(ConversationImportError::invalidJSON(12).message(), u"Line 12 is not a valid JSON object."_s);
    EXPECT_EQ(ConversationImportError::invalidField(u"line[3].uuid"_s).message(),
              u"Field line[3].uuid is missing or has an invalid format."_s);
    EXPECT_EQ(ConversationImportError::identifierTooLong(u"provider"_s).message(),
              u"Field provider is longer than 256 bytes. Shorten it before importing."_s);
    const test::ScopedLanguage chinese(LuneLanguage::simplifiedChinese);
    // Without a line number the message speaks of the whole file. The Chinese text also shows that
    // the inner language guard takes effect over the English one still in scope.
    EXPECT_EQ(ConversationImportError::invalidJSON().message(), u"文件不是有效的会话 JSON。"_s);
}

} // namespace
} // namespace ferrolune::conversationImporterTest
