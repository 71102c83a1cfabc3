/*
 * Holds OpenCodeSessionFile::decode to the verdict of a plain decoding of the whole document. Each
 * text goes through reference, which parses it and requires every key with its type, and then
 * through decode with a scanner. Both must accept or both must refuse, and accepted texts must
 * give equal fields. No expected result is written beside the texts, since the reference supplies
 * it.
 */
#include "core/sessions/opencode/OpenCodeSessionFile.h"

#include "core/json/JsonRecord.h"
#include "core/sessions/common/LocalDirectoryError.h"

#include <cmath>
#include <gtest/gtest.h>
#include <optional>

namespace ferrolune::openCodeSessionFileTest {
namespace {

// The document decoding the scan stands in for: every key required, with its type.
struct Reference
{
    struct Time
    {
        double updated = 0;

        // Self is deduced, so the one list of keys works for a const object as well as for one
        // being filled.
        template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
        {
            field("updated", self.updated);
        }
    };

    QString id;
    QString title;
    QString directory;
    Time time;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("id", self.id);
        field("title", self.title);
        field("directory", self.directory);
        field("time", self.time);
    }
};

std::optional<Reference> reference(const std::string& text)
{
    try {
        return decodeJson<Reference>(parseJson(text));
    } catch (const JsonDecodeError&) {
        // Only a JsonDecodeError counts as a refusal; another exception would escape and fail the
        // test.
        return std::nullopt;
    }
}

TEST(OpenCodeSessionFileTest, JudgesEveryFileAsTheDocumentDecodingDoes)
{
    // Beside plain files, these cover reordered, repeated, missing and extra keys, wrong types,
    // escapes, a byte-order mark, broken encoding and trailing text. As doubles, 1e-400 is too
    // small and 1e400 too large to represent.
    const std::vector<std::string> texts{
        R"({"id":"ses_1","title":"T","directory":"/w","time":{"updated":1700000000000}})",
        R"({"id":"ses_1","title":"T","directory":"/w","time":{"updated":1.5e12},"notes":[1,{"id":2}]})",
        R"( {"time":{"created":1,"updated":-0.0},"directory":"","title":"\u00e9\n","id":"ses_\u0041"} )",
        "\xEF\xBB\xBF{\"id\":\"a\",\"title\":\"b\",\"directory\":\"c\",\"time\":{\"updated\":1}}",
        R"({"id":"a","title":"b","directory":"c","time":{"updated":1e-400}})",
        R"({"id":"a","title":"b","directory":"c","time":{"updated":1e400}})",
        R"({"id":"a","title":"b","directory":"c","time":{"updated":1},"id":"z"})",
        R"({"id":"a","title":"b","directory":"c","time":{"updated":1},"time":{}})",
        R"({"id":"a","title":"b","directory":"c","time":{},"time":{"updated":2}})",
        R"({"id":"a","title":"b","directory":"c","time":{"updated":"1"}})",
        R"({"id":"a","title":null,"directory":"c","time":{"updated":1}})",
        R"({"id":"a","directory":"c","time":{"updated":1}})",
        R"({"id":1,"title":"b","directory":"c","time":{"updated":1}})",
        R"({"id":"a","title":"b","directory":"c","time":[{"updated":1}]})",
        R"({"id":"a","title":"b","directory":"c","time":{"updated":1}} x)",
        R"({"id":"a","title":"b","directory":"c","time":{"updated":01}})",
        // Two documents in one file.
        R"({"id":"a","title":"b","directory":"c","time":{"updated":1}})" // NOLINT(bugprone-suspicious-missing-comma)
        "\n"
        R"({"id":"b"})",
        R"({"id":"a\ud800","title":"b","directory":"c","time":{"updated":1}})",
        "{\"id\":\"a\xFF\",\"title\":\"b\",\"directory\":\"c\",\"time\":{\"updated\":1}}",
        R"([{"id":"a","title":"b","directory":"c","time":{"updated":1}}])",
        "",
        "{",
    };
    // One scanner serves all the texts in turn, so whatever a refused text leaves in it must not
    // alter the verdict on the next.
    JsonLineScanner scanner = OpenCodeSessionFile::scanner();
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const std::optional<Reference> expected = reference(text);
        std::optional<OpenCodeSessionFile> decoded;
        try {
            decoded = OpenCodeSessionFile::decode(text, scanner);
        } catch (const LocalDirectoryError& error) {
            // A refusal has to carry this reason, whichever way the text is wrong.
            EXPECT_EQ(error.reason(), LocalDirectoryError::Case::invalidSessionMetadata);
        }
        // This has to stop the test on a mismatch, because the comparisons below dereference both
        // results.
        ASSERT_EQ(decoded.has_value(), expected.has_value());
        if (!expected)
            continue;
        EXPECT_EQ(decoded->id, expected->id);
        EXPECT_EQ(decoded->title, expected->title);
        EXPECT_EQ(decoded->directory, expected->directory);
        EXPECT_EQ(decoded->updated, expected->time.updated);
        // -0.0 == 0.0 holds, so the comparison above cannot see a lost sign; the text with
        // "updated":-0.0 needs this check.
        EXPECT_EQ(std::signbit(decoded->updated), std::signbit(expected->time.updated));
    }
}

} // namespace
} // namespace ferrolune::openCodeSessionFileTest
