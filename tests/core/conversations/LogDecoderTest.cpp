/*
 * Feeds small hand-built logs of two formats through the same decoder entry point and compares the
 * outcome with an expected session or an expected error. The builders splice JSON text together to
 * make records, decode() folds both results and import errors into one Outcome value, and the
 * tables hold one log per rule. Error paths count lines from 1 and content parts from 0, so the
 * position of each record in a log is part of what is tested. Both tables run under a fixed
 * language because some expected titles are localized.
 */
#include "../storage/ScopedLanguage.h"
#include "core/conversations/ConversationImporter.h"
#include "core/localization/LuneL.h"

#include <gtest/gtest.h>
#include <string>
#include <variant>

namespace ferrolune {

// gtest finds this by argument-dependent lookup, so it has to sit in the namespace of the error
// type. An error without a line number prints 0.
void PrintTo(const ConversationImportError& error, std::ostream* out)
{
    *out << error.what() << " " << error.path().toStdString() << " " << error.line().value_or(0);
}

} // namespace ferrolune

namespace ferrolune::logDecoderTest {

namespace {

using namespace Qt::StringLiterals;
using Case = ConversationImportError::Case;
using Format = ConversationImportFormat;

// What a log decodes to: its error, or the session's title, project and message texts.
struct Decoded
{
    QString title;
    QString project;
    QStringList texts;
    // Defaulted so that table entries can leave it out. It still takes part in ==, which is why
    // decode() fills it only on request.
    QStringList ids = {};

    friend bool operator==(const Decoded&, const Decoded&) = default;
};
using Outcome = std::variant<ConversationImportError, Decoded>;

// Prints neither project nor ids, so two outcomes that differ only there look the same in a
// failure message.
void PrintTo(const Decoded& decoded, std::ostream* out)
{
    *out << decoded.title.toStdString() << " / " << decoded.texts.join(u'|').toStdString();
}

// Turns a ConversationImportError into a value, so that one table can expect successes and
// failures alike; other exceptions escape and fail the test. Only the first session is looked at.
Outcome decode(const std::string& log, Format format, bool withIDs = false)
{
    try {
        const auto batch = ConversationImporter::decode(QByteArray::fromStdString(log), format);
        const AgentSession& session = batch.sessions.at(0);
        Decoded decoded{session.title, session.projectName, {}};
        for (const auto& message : session.messages) {
            decoded.texts.append(message.text);
            if (withIDs)
                decoded.ids.append(message.id);
        }
        return decoded;
    } catch (const ConversationImportError& error) {
        return error;
    }
}

// extra goes inside the payload and must start with its own comma. The default cwd ends in app,
// which is the project name the table expects; passing an empty string leaves cwd out.
std::string meta(const std::string& id, const std::string& extra = R"(,"cwd":"/Users/me/src/app")")
{
    return R"({"type":"session_meta","payload":{"id":")" + id + R"(","timestamp":"2024-05-01T10:00:00Z")" +
           extra + "}}\n";
}

// content is raw JSON rather than a quoted string, so a case can pass an array, a string or
// something malformed. extra follows it inside the payload, which lets a case add an id or even a
// second content key.
std::string item(const std::string& role, const std::string& content, const std::string& extra = "")
{
    return R"({"type":"response_item","timestamp":"2024-05-01T10:00:01Z","payload":{"type":"message","role":")" +
           role + R"(","content":)" + content + extra + "}}\n";
}

// value is not escaped: a \n written in a raw string reaches the decoder as a JSON escape and
// comes out as a real line break.
std::string text(const std::string& value, const std::string& type = "input_text")
{
    return R"([{"type":")" + type + R"(","text":")" + value + R"("}])";
}

// The title is the first line of the first user message that is not a context turn: parts Hello
// and World join as two lines and give the title Hello, even after an assistant message. A text
// wholly wrapped in a tag pair such as environment_context is kept as a message but skipped for
// the title, while one that merely begins with a tag still counts. If context turns are all the
// user wrote, the assistant's text is used.
TEST(CodexConversationDecoder, linesFollowTheirRules)
{
    // Has to be alive before the table is built, since the expected LuneL strings are looked up
    // there and must match the language the decoder uses.
    const test::ScopedLanguage english(LuneLanguage::english);
    const auto field = [](const char* path) {
        return ConversationImportError::invalidField(QString::fromUtf8(path));
    };
    // These items yield no text, yet 5,000 of them plus one text item are refused as too many, so
    // the limit counts items before their parts are filtered.
    std::string images;
    for (int i = 0; i < 5000; ++i)
        images += item("user", R"([{"type":"input_image","image_url":"x"}])");
    // Several cases fix when a check happens. A repeated content key replaces the earlier one, so
    // the bad value [5] must not be reported before the payload ends. Within a content array the
    // first refused part wins and later ones are not reported, while image parts are passed over
    // but still take up an index. Ignored fields may have any shape but must be valid JSON: the
    // record object counts as one level, so 511 brackets inside it reach depth 512 and pass, and
    // 512 brackets reach 513 and fail.
    const struct
    {
        const char* name;
        std::string log;
        Outcome expected;
    } cases[] = {
        {"developer only", meta("a") + item("developer", text("x")),
         ConversationImportError(Case::noConversations)},
        {"user before header", item("user", text("x")) + meta("a"), field("session_meta.id")},
        {"developer before header passed over",
         item("developer", text("x")) + meta("a") + item("user", text("Hi")),
         Decoded{u"Hi"_s, u"app"_s, {u"Hi"_s}}},
        {"two sessions", meta("a") + meta("b"), ConversationImportError(Case::inconsistentSession)},
        {"same header twice, later cwd",
         meta("a") + meta("a", R"(,"cwd":"/x/other")") + item("user", text("Hi")),
         Decoded{u"Hi"_s, u"other"_s, {u"Hi"_s}}},
        {"header without cwd", meta("a", "") + item("user", text("Hi")),
         Decoded{u"Hi"_s, LuneL(u"导入的会话"_s), {u"Hi"_s}}},
        {"space in header time",
         R"({"type":"session_meta","payload":{"id":"a","timestamp":"2024-05-01 10:00:00"}})",
         ConversationImportError::invalidDate(u"line[1].timestamp"_s)},
        {"header time from the line",
         R"({"type":"session_meta","timestamp":"2024-05-01T10:00:00Z","payload":{"id":"a"}})"
         "\n" +
             item("user", text("Hi")),
         Decoded{u"Hi"_s, LuneL(u"导入的会话"_s), {u"Hi"_s}}},
        {"header without any time", R"({"type":"session_meta","payload":{"id":"a"}})",
         field("line[1].timestamp")},
        {"blank session id", meta(" "), field("line[1].payload.id")},
        {"payload not an object", R"({"type":"response_item","payload":[]})", field("line[1].payload")},
        {"content as a string", meta("a") + item("user", R"("Hi")"), field("line[2].payload.content")},
        {"part without text", meta("a") + item("user", R"([{"type":"output_text"}])"),
         field("line[2].payload.content[0].text")},
        {"part not an object", meta("a") + item("user", R"([{"type":"input_text","text":"a"},3])"),
         field("line[2].payload.content[1]")},
        {"joined parts, assistant not the title",
         meta("a") + item("assistant", text("First")) +
             item("user", R"([{"type":"input_text","text":"Hello"},{"type":"input_text","text":"World"}])"),
         Decoded{u"Hello"_s, u"app"_s, {u"First"_s, u"Hello\nWorld"_s}}},
        // Codex writes its own context into the user's turn before the first prompt.
        {"the agent's context turns give no title",
         meta("a") + item("user", text(R"(<environment_context>\n  <cwd>/x</cwd>\n</environment_context>)")) +
             item("user", text(R"(<user_instructions>\nBe brief\n</user_instructions>)")) +
             item("user", text("Fix the build")),
         Decoded{u"Fix the build"_s,
                 u"app"_s,
                 {u"<environment_context>\n  <cwd>/x</cwd>\n</environment_context>"_s,
                  u"<user_instructions>\nBe brief\n</user_instructions>"_s, u"Fix the build"_s}}},
        {"a prompt that only opens like a record titles",
         meta("a") + item("user", text("<file_name> is unset")) + item("user", text("later")),
         Decoded{u"<file_name> is unset"_s, u"app"_s, {u"<file_name> is unset"_s, u"later"_s}}},
        {"only context turns: the answer titles",
         meta("a") + item("user", text("<environment_context></environment_context>")) +
             item("assistant", text("Ready")),
         Decoded{u"Ready"_s, u"app"_s, {u"<environment_context></environment_context>"_s, u"Ready"_s}}},
        {"same item id twice",
         meta("a") + item("user", text("a"), R"(,"id":"i")") + item("user", text("b"), R"(,"id":"i")"),
         ConversationImportError(Case::duplicateMessageID)},
        {"blank item id", meta("a") + item("user", text("a"), R"(,"id":"")"), field("line[2].payload.id")},
        {"5000 image-only items and one more", meta("a") + images + item("user", text("x")),
         ConversationImportError(Case::tooManyMessages)},
        {"bad message time",
         meta("a") +
             R"({"type":"response_item","timestamp":"soon","payload":{"type":"message","role":"user","content":[{"type":"input_text","text":"x"}]}})",
         ConversationImportError::invalidDate(u"line[2].timestamp"_s)},
        {"a refused part keeps its place after passed-over parts",
         meta("a") +
             item("user",
                  R"([{"type":"input_image"},{"type":"input_image","x":[{}]},{"type":"input_text"}])"),
         field("line[2].payload.content[2].text")},
        {"parts after a refused one are never read",
         meta("a") + item("user", R"([{"type":"input_text","text":"a"},{},{"type":"input_text"}])"),
         field("line[2].payload.content[1].type")},
        {"text given as an object", meta("a") + item("user", R"([{"type":"input_text","text":{"a":[1]}}])"),
         field("line[2].payload.content[0].text")},
        {"the last content of a payload counts",
         meta("a") + item("user", "[5]", R"(,"content":)" + text("Hi")),
         Decoded{u"Hi"_s, u"app"_s, {u"Hi"_s}}},
        {"ignored fields of any shape",
         R"({"type":"session_meta","x":[{},{"y":[1,{"z":null}]}],"payload":{"id":"a","timestamp":"2024-05-01T10:00:00Z","git":{"b":[{}]}}})"
         "\n" +
             item("user", R"([{"type":"input_text","text":"Hi","extra":[{},{}]}])",
                  R"(,"ignored":[{},{},{}])"),
         Decoded{u"Hi"_s, LuneL(u"导入的会话"_s), {u"Hi"_s}}},
        {"broken text in an ignored field",
         meta("a") + R"({"type":"event_msg","ignored":[{},{]})"
                     "\n",
         ConversationImportError::invalidJSON(2)},
        {"nesting past the limit in an ignored field",
         meta("a") + R"({"ignored":)" + std::string(512, '[') + std::string(512, ']') + "}\n" +
             item("user", text("Hi")),
         ConversationImportError::invalidJSON(2)},
        {"nesting at the limit in an ignored field",
         meta("a") + R"({"ignored":)" + std::string(511, '[') + std::string(511, ']') + "}\n" +
             item("user", text("Hi")),
         Decoded{u"Hi"_s, u"app"_s, {u"Hi"_s}}},
        {"other kinds unchecked",
         meta("a") +
             R"({"type":"event_msg","payload":7})"
             "\n"
             R"({"payload":1})"
             "\n" +
             item("user", text("Hi")),
         Decoded{u"Hi"_s, u"app"_s, {u"Hi"_s}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(decode(test.log, Format::codexJSONL), test.expected);
    }
}

TEST(CodexConversationDecoder, itemsWithoutIdentifierAreNamedByLine)
{
    const std::string log = meta("s") + "\n\n\n\n\n" + item("user", text("a")) + "\n" +
                            item("assistant", text("b")) + item("user", text("c"), R"(,"id":"x y")");
    const auto decoded = std::get<Decoded>(decode(log, Format::codexJSONL, true));
    EXPECT_EQ(decoded.ids,
              (QStringList{u"import:codex:s:message:line:7"_s, u"import:codex:s:message:line:9"_s,
                           u"import:codex:s:message:id:x%20y"_s}));
    // The assistant item comes last in the file but carries an earlier time, 09:00:00 against
    // 10:00:01, which separates file order from time order.
    const auto batch = ConversationImporter::decode(
        QByteArray::fromStdString(
            meta("s") + item("user", text("a")) +
            R"({"type":"response_item","timestamp":"2024-05-01T09:00:00Z","payload":{"type":"message","role":"assistant","content":[{"type":"output_text","text":"b"}]}})"),
        Format::codexJSONL);
    // The latest message, not the header and not the last line.
    EXPECT_EQ(batch.sessions[0].updatedAt, 736250401.0);
    // The summary follows file order, unlike updatedAt: b is the last message in the log although
    // it is the older one.
    EXPECT_EQ(batch.sessions[0].summary, u"b"_s);
}

// parent has three forms: the word null writes an explicit JSON null, an empty string leaves
// parentUuid out, and anything else is written as a quoted uuid. type doubles as the message role,
// so the two agree here, and the case where they differ spells out its own JSON.
std::string record(const std::string& type, const std::string& uuid, const std::string& parent,
                   const std::string& text, const std::string& extra = "")
{
    std::string line = R"({"type":")" + type + R"(","uuid":")" + uuid + "\"";
    if (parent == "null")
        line += R"(,"parentUuid":null)";
    else if (!parent.empty())
        line += R"(,"parentUuid":")" + parent + "\"";
    return line +
           R"(,"sessionId":"s","cwd":"/w/proj","timestamp":"2024-05-01T10:00:00Z","message":{"role":")" +
           type + R"(","content":")" + text + "\"}" + extra + "}\n";
}

// When records are linked, the messages kept are those reached by following parentUuid back from
// the last main record. In the branch case D leads to B and B to A, so C, the other child of B, is
// dropped. A link to a uuid that no record has, or a loop, fails the whole import. Logs without
// any links keep file order.
TEST(ClaudeConversationDecoder, theMainChainIsKept)
{
    const test::ScopedLanguage english(LuneLanguage::english);
    const auto field = [](const char* path) {
        return ConversationImportError::invalidField(QString::fromUtf8(path));
    };
    // The project is fixed to proj, the last folder of the cwd values used in the successful
    // cases. Without a title the first text serves as one, so the list must not be empty then.
    const auto texts = [](QStringList list, QString title = {}) {
        if (title.isEmpty())
            title = list.first();
        return Decoded{title, u"proj"_s, list};
    };
    // Each uuid differs, u0 to u5000, so the count is what fails and not a duplicate.
    std::string many;
    for (int i = 0; i < 5001; ++i)
        many += record("user", "u" + std::to_string(i), "", "x");
    const struct
    {
        const char* name;
        std::string log;
        // Incomplete records also fix which fault is reported first. The record with a numeric cwd
        // lacks a timestamp and a message as well, yet cwd is named; the one with neither
        // timestamp nor message is reported for the message. For titles, the last custom title
        // that is not blank wins and is trimmed. With no usable title, an absolute cwd gives the
        // folder name and session id, proj · s, while the relative cwd proj gives the general
        // fallback, though the project name is still proj.
        Outcome expected;
    } cases[] = {
        {"branch dropped",
         record("user", "A", "null", "a") + record("assistant", "B", "A", "b") +
             record("user", "C", "B", "c") + record("user", "D", "B", "d"),
         texts({u"a"_s, u"b"_s, u"d"_s})},
        {"broken chain", record("user", "A", "null", "a") + record("user", "B", "Z", "b"),
         ConversationImportError(Case::unsupportedConversationChain)},
        {"loop", record("user", "A", "B", "a") + record("user", "B", "A", "b"),
         ConversationImportError(Case::unsupportedConversationChain)},
        {"through a progress record",
         record("user", "A", "null", "a") +
             R"({"type":"progress","uuid":"P","parentUuid":"A"})"
             "\n" +
             record("assistant", "B", "P", "b"),
         texts({u"a"_s, u"b"_s})},
        {"through side records that come later",
         record("user", "A", "null", "a") + record("assistant", "B", "Q", "b") +
             R"({"type":"progress","uuid":"Q","parentUuid":"P"})"
             "\n"
             R"({"type":"system","uuid":"P","parentUuid":"A"})"
             "\n",
         texts({u"a"_s, u"b"_s})},
        {"an escaped uuid is the same uuid",
         record("user", "A", "", "a") + R"({"type":"progress","uuid":"\u0041"})",
         ConversationImportError(Case::duplicateMessageID)},
        {"no links: file order", record("user", "A", "", "a") + record("assistant", "B", "", "b"),
         texts({u"a"_s, u"b"_s})},
        {"custom titles, later wins, blank ignored",
         R"({"type":"custom-title","sessionId":"s","customTitle":"One"})"
         "\n" +
             record("user", "A", "", "a") +
             R"({"type":"custom-title","sessionId":"s","customTitle":" Two "})"
             "\n"
             R"({"type":"custom-title","sessionId":"s","customTitle":"  "})"
             "\n",
         texts({u"a"_s}, u"Two"_s)},
        {"side chain of another session",
         record("user", "A", "", "a") + R"({"type":"user","uuid":"S","isSidechain":true,"sessionId":"other"})"
                                        "\n",
         texts({u"a"_s})},
        {"other session",
         record("user", "A", "", "a") +
             R"({"type":"user","uuid":"B","sessionId":"t","timestamp":"2024-05-01T10:00:00Z","message":{"role":"user","content":"b"}})",
         ConversationImportError(Case::inconsistentSession)},
        {"role differs from type",
         R"({"type":"user","uuid":"A","sessionId":"s","timestamp":"2024-05-01T10:00:00Z","message":{"role":"assistant","content":"a"}})",
         field("line[1].message.role")},
        {"only non-text parts",
         R"({"type":"user","uuid":"A","sessionId":"s","timestamp":"2024-05-01T10:00:00Z","message":{"role":"user","content":[{"type":"tool_result"}]}})",
         ConversationImportError(Case::noConversations)},
        {"auxiliary shares a uuid", record("user", "A", "", "a") + R"({"type":"system","uuid":"A"})",
         ConversationImportError(Case::duplicateMessageID)},
        {"main without uuid", R"({"type":"user","sessionId":"s"})", field("line[1].uuid")},
        {"auxiliary without uuid passed over",
         R"({"type":"system"})"
         "\n" +
             record("user", "A", "", "a"),
         texts({u"a"_s})},
        {"blank parent", record("user", "A", " ", "a"), field("line[1].parentUuid")},
        {"numeric cwd", R"({"type":"user","uuid":"A","sessionId":"s","cwd":1})", field("line[1].cwd")},
        {"message missing", R"({"type":"user","uuid":"A","sessionId":"s"})", field("line[1].message")},
        {"5001 main records", many, ConversationImportError(Case::tooManyMessages)},
        {"no main record", R"({"type":"system","uuid":"A"})", ConversationImportError(Case::noConversations)},
        {"ignored fields of any shape",
         R"({"type":"progress","uuid":"P","data":[{},{"a":[{}]}]})"
         "\n"
         R"({"type":"user","uuid":"A","parentUuid":"P","sessionId":"s","cwd":"/x/proj","timestamp":"2024-05-01T10:00:00Z","toolUseResult":[{},{}],"message":{"role":"user","usage":{"a":[{}]},"content":[{"type":"image","source":{"data":[{}]}},{"type":"text","text":"a","citations":[{}]}]}})",
         texts({u"a"_s})},
        {"a refused part after passed-over parts",
         R"({"type":"user","uuid":"A","sessionId":"s","timestamp":"2024-05-01T10:00:00Z","message":{"role":"user","content":[{"type":"image"},{"type":"tool_use"},{"type":"text","text":[]},{}]}})",
         field("line[1].message.content[2].text")},
        {"the last message of a record counts",
         R"({"type":"user","uuid":"A","sessionId":"s","cwd":"/x/proj","timestamp":"2024-05-01T10:00:00Z","message":{"content":[{}]},"message":{"role":"user","content":[{"type":"text","text":"b"}]}})",
         texts({u"b"_s})},
        {"untitled in a project folder",
         R"({"type":"user","uuid":"A","sessionId":"s","cwd":"/x/proj","timestamp":"2024-05-01T10:00:00Z","message":{"role":"user","content":"<command-name>/a</command-name>"}})",
         texts({u"<command-name>/a</command-name>"_s}, u"proj · s"_s)},
        {"untitled outside a project folder",
         R"({"type":"user","uuid":"A","sessionId":"s","cwd":"proj","timestamp":"2024-05-01T10:00:00Z","message":{"role":"user","content":"<command-name>/a</command-name>"}})",
         texts({u"<command-name>/a</command-name>"_s}, u"Claude Code imported conversation"_s)},
        {"broken text in an ignored field", record("user", "A", "", "a") + R"({"type":"x","d":[{},{]})",
         ConversationImportError::invalidJSON(2)},
    };
    for (const auto& test : cases) {
        // The tables are long and share one assertion, so the case name is what identifies a
        // failure.
        SCOPED_TRACE(test.name);
        EXPECT_EQ(decode(test.log, Format::claudeJSONL), test.expected);
    }
}

} // namespace
} // namespace ferrolune::logDecoderTest
