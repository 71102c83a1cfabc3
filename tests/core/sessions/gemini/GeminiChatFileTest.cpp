/*
 * Checks the scans of GeminiChatFile against a plain reference that decodes the same text as whole
 * JSON values. One table of lines feeds both tests: random sequences of them go through decodeLog
 * and referenceLog, and each line alone goes through decodeDocument and decoded. Both sides end in
 * expectSame, which wants the same presence and the same four fields. Within a test one scanner
 * serves every call, so state left over from one input can show up as a difference on a later one.
 */
#include "core/sessions/gemini/GeminiChatFile.h"

#include "core/json/JsonRecord.h"
#include "core/sessions/common/LocalDirectoryError.h"

#include <gtest/gtest.h>
#include <random>

namespace ferrolune::geminiChatFileTest {
namespace {

// The document decoding the scans stand in for.
struct Metadata
{
    std::optional<QString> sessionId;
    std::optional<QString> projectHash;
    std::optional<QString> summary;
    std::optional<QString> kind;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("sessionId", self.sessionId);
        field("projectHash", self.projectHash);
        field("summary", self.summary);
        field("kind", self.kind);
    }
};

struct Update
{
    std::optional<Metadata> metadata;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("$set", self.metadata);
    }
};

// Only a JsonDecodeError becomes an empty result; any other exception escapes and fails the test.
template <typename T> std::optional<T> decoded(const std::string& text)
{
    try {
        return decodeJson<T>(parseJson(text));
    } catch (const JsonDecodeError&) {
        return std::nullopt;
    }
}

// A line with both sessionId and projectHash replaces everything gathered so far, while an update
// changes the summary alone and needs a session before it. For example, line B sets the summary
// "First", line C then drops it, and a following update leaves C with "Refactor parser".
std::optional<Metadata> referenceLog(const std::vector<std::string>& lines)
{
    std::optional<Metadata> metadata;
    for (const std::string& line : lines) {
        if (line.empty())
            continue;
        // Tested before the update, so a line that is both, such as the one naming session I,
        // counts as a session and its "$set" is ignored.
        if (const auto found = decoded<Metadata>(line); found && found->sessionId && found->projectHash) {
            metadata = found;
            continue;
        }
        if (const auto update = decoded<Update>(line);
            update && update->metadata && update->metadata->summary && metadata)
            metadata->summary = update->metadata->summary;
    }
    return metadata;
}

void expectSame(const std::optional<GeminiChatFile>& actual, const std::optional<Metadata>& expected)
{
    // A failed ASSERT leaves only this helper, which is enough to keep the optionals below from
    // being read while empty.
    ASSERT_EQ(actual.has_value(), expected.has_value());
    if (!expected)
        return;
    EXPECT_EQ(actual->sessionId, expected->sessionId);
    EXPECT_EQ(actual->projectHash, expected->projectHash);
    EXPECT_EQ(actual->summary, expected->summary);
    EXPECT_EQ(actual->kind, expected->kind);
}

// Lines that name a session, update it, break the rules in one way each, or are no JSON.
const std::vector<std::string> lines{
    R"({"sessionId":"A","projectHash":"p1"})",
    R"({"sessionId":"B","projectHash":"p2","summary":"First","kind":"main"})",
    R"({"sessionId":"C","projectHash":"p3","kind":"subagent","extra":[1,2]})",
    R"({"sessionId":"D"})",
    R"({"sessionId":"E","projectHash":null})",
    R"({"sessionId":"F","projectHash":"p","summary":7})",
    R"({"session\u0049d":"G","projectHash":"p"})",
    R"({"sessionId":"H","projectHash":"p"} trailing)",
    R"({"$set":{"summary":"Refactor parser"}})",
    R"({"$set":{"summary":"Typed","kind":1}})",
    R"({"$set":{"summary":null}})",
    R"({"$set":null})",
    R"({"$set":"text"})",
    R"({"$set":{"summary":"Both","sessionId":"Z"},"sessionId":"I","projectHash":"p"})",
    R"({"$set":{"summary":"Dup"},"$set":{"kind":"x"}})",
    R"({"$set":{"summary":"Inner \u00e9"}})",
    R"({"sessionId":"J","projectHash":"p","sessionId":null})",
    R"(["sessionId","$set"])",
    R"({"type":"message","content":"no metadata here"})",
    R"({"sessionId": "K", "projectHash": "p"  ,  "summary": "Spaced"})",
    "{\"$set\":{\"summary\":\"bad \xFF\"}}",
    "not json at all",
    "",
};

TEST(GeminiChatFileTest, ReadsEveryLogAsTheDocumentDecodingDoes)
{
    std::mt19937 random(20240601);
    std::uniform_int_distribution<std::size_t> pick(0, lines.size() - 1);
    JsonLineScanner scanner = GeminiChatFile::scanner();
    for (int round = 0; round < 2000; ++round) {
        // Gives logs of one to six lines: round 0 has one, round 5 has six and round 6 starts
        // over.
        std::vector<std::string> chosen(static_cast<std::size_t>(1 + round % 6));
        std::string content;
        for (std::string& line : chosen) {
            line = lines[pick(random)];
            content += line + '\n';
        }
        // Drops the final newline but leaves the chosen lines as they are, so an unterminated last
        // line must still count. A log of one empty line becomes empty content here.
        if (round % 3 == 0)
            content.pop_back();
        SCOPED_TRACE(content);
        expectSame(GeminiChatFile::decodeLog(content, scanner), referenceLog(chosen));
    }
}

TEST(GeminiChatFileTest, RefusesADocumentTheDecodingRefuses)
{
    JsonLineScanner scanner = GeminiChatFile::scanner();
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        // Unlike in referenceLog, nothing here asks for sessionId and projectHash to be present:
        // whatever decodes is expected back, with its gaps.
        const auto expected = decoded<Metadata>(line);
        std::optional<GeminiChatFile> actual;
        try {
            actual = GeminiChatFile::decodeDocument(line, scanner);
        } catch (const LocalDirectoryError& error) {
            // After a refusal actual stays empty, so expectSame then also demands that the
            // reference refused the same text.
            EXPECT_EQ(error.reason(), LocalDirectoryError::Case::invalidSessionMetadata);
        }
        expectSame(actual, expected);
    }
}

} // namespace
} // namespace ferrolune::geminiChatFileTest
