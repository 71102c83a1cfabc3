/*
 * Holds different readers of JSON text to one nesting limit. A generator writes documents of a
 * chosen depth and shape, each reader is wrapped as a function that says whether it took the text,
 * and the test runs them all just below, at and just above the limit. A new reader of JSON text
 * joins by adding one entry to that table.
 */
#include "core/json/JsonLimits.h"

#include "core/conversations/ImportedArchiveText.h"
#include "core/json/JsonDecodeError.h"
#include "core/json/JsonKeep.h"
#include "core/json/JsonLineScanner.h"
#include "core/json/JsonText.h"
#include "core/json/JsonUniqueKeys.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace jsonLimitsTest {

using namespace ferrolune;

namespace {

// `depth` levels, the outermost first: objects whose one member "a" holds the next level,
// arrays, or the two in turn.
std::string nested(std::size_t depth, const std::string& shape)
{
    std::string text;
    for (std::size_t level = 0; level < depth; ++level) {
        const bool object = shape == "objects" || (shape == "both" && level % 2 == 0);
        text += object ? "{\"a\":" : "[";
    }
    text += "1";
    // Closes from the innermost level outwards, choosing each bracket by the same rule that opened
    // it. A depth of 3 in turn gives {"a":[{"a":1}]}. The decrement sits in the condition because
    // an unsigned level can never be below zero.
    for (std::size_t level = depth; level-- > 0;) {
        const bool object = shape == "objects" || (shape == "both" && level % 2 == 0);
        text += object ? "}" : "]";
    }
    return text;
}

// Turns the two exception types the readers refuse with into false. Any other exception passes
// through and fails the test, so a crash of another sort is not mistaken for a refusal.
bool accepted(const std::function<void()>& read)
{
    try {
        read();
        return true;
    } catch (const JsonDecodeError&) {
        return false;
    } catch (const ImportedArchiveText::Malformed&) {
        return false;
    }
}

// Each reader that judges JSON text as parseJson does, and a document too deep for it: a reader
// with a depth of its own would take text parseJson refuses, or refuse text it takes.
TEST(JsonLimitsTest, EveryReaderOfJsonTextStopsAtTheSameDepth)
{
    JsonKeep keepsAsText;
    keepsAsText.member("z").othersAsText();
    const std::vector<std::pair<const char*, std::function<bool(const std::string&)>>> readers{
        {"parseJson", [](const std::string& text) { return accepted([&] { (void)parseJson(text); }); }},
        {"parseJsonUniqueKeys",
         [](const std::string& text) { return accepted([&] { (void)parseJsonUniqueKeys(text); }); }},
        {"JsonKeep keeping all",
         [](const std::string& text) { return accepted([&] { (void)JsonKeep::all().parse(text); }); }},
        {"JsonKeep keeping nothing",
         [](const std::string& text) { return accepted([&] { (void)JsonKeep().parse(text); }); }},
        {"JsonKeep keeping as text",
         [&](const std::string& text) { return accepted([&] { (void)keepsAsText.parse(text); }); }},
        {"JsonLineScanner",
         [](const std::string& text) {
             // The paths name the first two "a" levels, so the scanner meets fields it has to
             // record as well as nesting it only has to judge.
             JsonLineScanner scanner({{"a"}, {"a", "a"}});
             // The scanner reports a refusal as an empty optional and does not go through
             // accepted.
             return scanner.scan(text).has_value();
         }},
        {"ImportedArchiveText",
         [](const std::string& text) {
             // The walk is driven by hand, and the whole sequence stands inside accepted because
             // any of its steps may be the one to throw.
             return accepted([&] {
                 ImportedArchiveText walk(text);
                 walk.peek();
                 walk.skipValue(1);
                 walk.end();
             });
         }},
    };
    for (const std::string shape : {"objects", "arrays", "both"}) {
        // Only the last depth may be refused. The one at the limit catches a reader that stops a
        // level early, the one above it a reader that goes a level too far.
        for (const std::size_t depth : {JsonLimits::depth - 1, JsonLimits::depth, JsonLimits::depth + 1}) {
            const std::string text = nested(depth, shape);
            // Seven readers, three shapes and three depths make 63 checks, so the message names
            // the reader, shape and depth that disagree.
            for (const auto& [name, reads] : readers)
                EXPECT_EQ(reads(text), depth <= JsonLimits::depth) << name << ", " << shape << " " << depth;
        }
    }
}

} // namespace

} // namespace jsonLimitsTest
