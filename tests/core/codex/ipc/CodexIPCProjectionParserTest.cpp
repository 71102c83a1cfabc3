/*
 * Feeds JSON text to CodexIPCProjectionParser and checks which parts come out, which errors refuse
 * the input and where the limits lie. The parser takes its input in pieces through feed and needs
 * finish at the end; ipc::parse does both for a whole frame or for chunks of a given size, because
 * the result must not depend on where the input is cut. Members outside the projection are
 * dropped, yet they still have to be well formed and within the nesting limit. Most limits are
 * tried at the last value that fits and at the first that does not.
 */
#include "core/codex/ipc/CodexIPCProjectionParser.h"

#include "core/codex/ipc/CodexIPCError.h"
#include "core/json/JsonDecodeError.h"
#include "tests/core/codex/ipc/IPCFrames.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <vector>

namespace codexIPCProjectionParserTest {

using namespace ferrolune;
using namespace ferrolune::test;

namespace {

using Case = CodexIPCError::Case;

// The error case of parsing `frame` in chunks of `chunk` bytes; nothing when it parses.
std::optional<Case> failure(std::string_view frame, std::size_t chunk = 0)
{
    try {
        ipc::parse(frame, chunk);
    } catch (const CodexIPCError& error) {
        // Only CodexIPCError becomes a value. An exception of another type passes through to gtest
        // and fails the test.
        return error.reason();
    }
    return std::nullopt;
}

// A depth of 3 gives "[[[]]]".
std::string nested(int depth)
{
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
}

struct Retained
{
    std::string frame;
    // The projection as JSON text. It is parsed before it is compared, so its line breaks and
    // indentation do not matter.
    std::string expected;
};

TEST(CodexIPCProjectionParser, KeepsOnlyTheProjectionWholeAndByteByByte)
{
    const std::vector<Retained> cases{
        // Escapes (a pair split anywhere), raw UTF-8 and numbers of every form.
        {R"({"type":"broadcast","method":"thread-stream-state-changed","params":{"conversationId":"c\u00e9\ud83d\ude00\n","other":{"a":[1,2]}}})",
         R"({"type":"broadcast","method":"thread-stream-state-changed","params":{"conversationId":"cé😀\n"}})"},
        {R"({"type":"日本語 😀 ü","version":-12.5e+3,"requestId":0})",
         R"({"type":"日本語 😀 ü","version":-12500,"requestId":0})"},
        {"1.25E-2", "0.0125"},
        {R"( [1,"a",{"b":2}] )", "[null,null,null]"},
        {R"({"error":{"message":"x"},"result":{"clientId":"c","x":1},"targetClientIds":["a",["b",{"c":1}]]})",
         R"({"error":{},"result":{"clientId":"c"},"targetClientIds":["a",["b",{"c":1}]]})"},
        {R"({"type":"a","type":"b","t\u0079pe2":"c","other":{"\u0041":1}})", R"({"type":"b"})"},
        // A state keeps its status, turns and their few members; never `items`.
        {R"({"params":{"change":{"type":"snapshot","revision":7,"conversationState":{
            "id":"t","hostId":"local","title":"x","latestModel":{"a":1},
            "threadRuntimeStatus":{"type":"active","activeFlags":["waitingOnApproval"],"other":1},
            "turns":[{"turnId":"u","status":"inProgress","turnStartedAtMs":1.5e12,"items":[{"text":"hi"}],
                      "params":{"model":"m","cwd":"/","collaborationMode":{"settings":{"model":"n","x":1},"y":2}}}],
            "turnHistory":{"kind":"canonical","history":{"isComplete":true,
              "entitiesByKey":{"k":{"turnId":"u","diff":"d"}},
              "islands":[{"entries":[{"value":"k","other":1}],"newerBoundary":{"status":"exhausted","at":1}}]}}}}}})",
         R"({"params":{"change":{"type":"snapshot","revision":7,"conversationState":{
            "id":"t","hostId":"local","latestModel":{},
            "threadRuntimeStatus":{"type":"active","activeFlags":["waitingOnApproval"]},
            "turns":[{"turnId":"u","status":"inProgress","turnStartedAtMs":1.5e12,
                      "params":{"model":"m","collaborationMode":{"settings":{"model":"n"}}}}],
            "turnHistory":{"kind":"canonical","history":{
              "entitiesByKey":{"k":{"turnId":"u"}},
              "islands":[{"entries":[{"value":"k"}],"newerBoundary":{"status":"exhausted"}}]}}}}}})"},
        // A patch keeps its value only where its path lies inside the projection.
        {R"({"params":{"change":{"type":"patches","revision":8,"baseRevision":7,"patches":[
            {"op":"replace","path":["turns",100000,"status"],"value":"completed"},
            {"op":"replace","path":["title"],"value":"x"},
            {"op":"add","path":["turns",0],"value":{"turnId":"v","items":[]}}]}}})",
         R"({"params":{"change":{"type":"patches","revision":8,"baseRevision":7,"patches":[
            {"op":"replace","path":["turns",100000,"status"],"value":"completed"},
            {"op":"replace","path":["title"]},
            {"op":"add","path":["turns",0],"value":{"turnId":"v"}}]}}})"},
    };
    for (const auto& [frame, expected] : cases) {
        SCOPED_TRACE(frame);
        const IPCValue whole = ipc::parse(frame);
        EXPECT_EQ(whole, ipc::value(expected));
        // Single bytes cut through every escape, UTF-8 sequence and number; chunks of 7 put the
        // cuts in other places, with several tokens in one chunk.
        EXPECT_EQ(ipc::parse(frame, 1), whole);
        EXPECT_EQ(ipc::parse(frame, 7), whole);
    }
}

TEST(CodexIPCProjectionParser, RefusesWhatJsonRefuses)
{
    // Besides broken grammar the list has UTF-8 that the standard forbids: an overlong form, an
    // encoded surrogate, code points above U+10FFFF and a sequence cut short. 1e400 is good JSON
    // grammar but does not fit in a double.
    const std::vector<std::string> frames{
        "[1,]",
        R"({"a":1,})",
        R"({"a" 1})",
        "01",
        "1.",
        "-",
        "+1",
        "tru",
        "truex",
        ".5",
        "\"a\tb\"",
        "\"\xC0\x80\"",
        "\"\xED\xA0\x80\"",
        "\"\xF4\x90\x80\x80\"",
        "\"\xF5\x80\x80\x80\"",
        "\"\xE2\x82\"",
        "1e400",
        "-1e400",
        "1 2",
        R"({"a":1}{})",
        "]",
        R"({"a":})",
        R"("\x")",
        R"("\u12G4")",
        R"({1:2})",
        R"([1:2])",
        R"({"a":1 "b":2})",
        "nul",
        "[1}",
        "{,}",
        "\"\x01\"",
    };
    for (const std::string& frame : frames) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(failure(frame), Case::malformed);
        EXPECT_EQ(failure(frame, 1), Case::malformed);
    }
}

TEST(CodexIPCProjectionParser, DecodesEscapesOnlyWhereItMustAndReportsTheDecoderError)
{
    // A lone surrogate is refused by the decoder where the string is kept, and in every key.
    EXPECT_THROW(ipc::parse(R"({"type":"\ud800"})"), JsonDecodeError);
    // The key lies inside a dropped object and is decoded all the same.
    EXPECT_THROW(ipc::parse(R"({"other":{"\ud800":1}})", 1), JsonDecodeError);
    // The same escape passes as a dropped value: its four hex digits are well formed, and the
    // string is never decoded.
    EXPECT_EQ(ipc::parse(R"({"other":"\ud800"})", 1), ipc::value("{}"));
}

TEST(CodexIPCProjectionParser, FinishNeedsOneCompleteValue)
{
    // Each text is the start of some valid JSON, so only finish can tell that it is wrong.
    for (const std::string frame : {"", "   ", R"({"a":)", R"("abc)", "[", R"({"a")", R"("\u00)"}) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(failure(frame), Case::malformed);
    }
    // A bare number has no closing character; finish has to complete it, since another digit could
    // have followed.
    EXPECT_EQ(ipc::parse("42"), IPCValue::number(42));
    EXPECT_EQ(ipc::parse("true", 1), IPCValue::boolean(true));
}

TEST(CodexIPCProjectionParser, BoundsTheNesting)
{
    // The outermost array is kept and holds one element, which is dropped to null, but the levels
    // inside it are still counted.
    EXPECT_EQ(ipc::parse(nested(80), 1), ipc::value("[null]"));
    EXPECT_EQ(failure(nested(80)), std::nullopt);
    EXPECT_EQ(failure(nested(81)), Case::limit);
    // The object is a level too: 1 + 79 makes 80 and passes, 1 + 80 does not. Being dropped does
    // not exempt a value.
    EXPECT_EQ(failure(R"({"other":)" + nested(79) + "}"), std::nullopt);
    EXPECT_EQ(failure(R"({"other":)" + nested(80) + "}"), Case::limit);
}

TEST(CodexIPCProjectionParser, BoundsKeptStringsAndKeysButNotDroppedValues)
{
    const std::string large(1024 * 1024, 'x');
    // A dropped value may be longer than any kept string, because it need not be stored.
    EXPECT_EQ(ipc::parse(R"({"other":")" + large + R"("})", 4096), ipc::value("{}"));
    EXPECT_EQ(failure(R"({"type":")" + large + R"("})", 4096), Case::limit);

    // The bound counts both quotes.
    const std::string longest(16382, 'k');
    EXPECT_EQ(failure(R"({"type":")" + longest + R"("})"), std::nullopt);
    EXPECT_EQ(failure(R"({"type":")" + longest + R"(k"})"), Case::limit);
    // Keys are bounded inside dropped objects as well, because every key is decoded.
    EXPECT_EQ(failure(R"({"other":{")" + longest + R"(":1}})", 1), std::nullopt);
    EXPECT_EQ(failure(R"({"other":{")" + longest + R"(k":1}})", 1), Case::limit);
    EXPECT_EQ(failure(R"({"other":{")" + longest + R"(k":1}})"), Case::limit);
    // Past the bound, a later bad byte is not reached.
    EXPECT_EQ(failure(R"({"type":")" + longest + "kk\x01\"}"), Case::limit);
    // One character less leaves room for the bad byte within the bound, so that byte is reached
    // and decides the error.
    EXPECT_EQ(failure(R"({"type":")" + longest.substr(1) + "\x01\"}"), Case::malformed);

    // 128 digits pass and 129 do not. The values are far below the largest double, so it is the
    // length that is bounded.
    EXPECT_EQ(failure("12345678901234567890123456789012345678901234567890123456789012345678901234567890"
                      "123456789012345678901234567890123456789012345678"),
              std::nullopt);
    EXPECT_EQ(failure("12345678901234567890123456789012345678901234567890123456789012345678901234567890"
                      "1234567890123456789012345678901234567890123456789"),
              Case::limit);
}

TEST(CodexIPCProjectionParser, BoundsTheCountedValues)
{
    // A kept array counts each element, dropped or not, and itself.
    const auto array = [](int elements) {
        // The text starts with one element, so elements must be at least 1: 3 gives "[0,0,0]".
        std::string text = "[0";
        for (int index = 1; index < elements; ++index)
            text += ",0";
        return text + "]";
    };
    // Drives the parser by hand because the memory limit is an argument of its constructor.
    const auto count = [](const std::string& frame, std::int64_t memoryLimit) -> std::optional<Case> {
        CodexIPCProjectionParser parser(memoryLimit);
        try {
            parser.feed(QByteArrayView(frame));
            parser.finish();
        } catch (const CodexIPCError& error) {
            return error.reason();
        }
        return std::nullopt;
    };
    // The huge memory limit keeps the other bound out of the way. 99999 elements and the array
    // make 100000 values, which is allowed; the next one is too many.
    EXPECT_EQ(count(array(99999), 1LL << 40), std::nullopt);
    EXPECT_EQ(count(array(100000), 1LL << 40), Case::limit);
    // With the usual memory bound, 64 bytes a value come first.
    EXPECT_EQ(count(array(49151), CodexIPCProjectionParser::defaultMemoryLimit), std::nullopt);
    EXPECT_EQ(count(array(49152), CodexIPCProjectionParser::defaultMemoryLimit), Case::limit);
}

TEST(CodexIPCProjectionParser, HoldsTheMemoryEstimateAtItsEdge)
{
    // {"targetClientIds":[…]} keeps every string: its key, each string with its quotes, and 64
    // bytes for each value (the object, the array and the strings).
    const auto frame = [](std::int64_t total) {
        // The key has 15 letters and two quotes, which makes 17; the object and the array add 64
        // each.
        std::int64_t used = 17 + 2 * 64;
        std::string text = R"({"targetClientIds":[)";
        const char* separator = "";
        while (used < total) {
            // A string costs its length plus 66: two quotes and 64 for the value. 16000 stays
            // below the bound for one string, and the last string takes the rest so that the sum
            // is exactly total. That rest must be at least 66.
            const std::int64_t length = std::min<std::int64_t>(16000, total - used - 66);
            text += separator + ('"' + std::string(static_cast<std::size_t>(length), 's') + '"');
            separator = ",";
            used += length + 66;
        }
        return text + "]}";
    };
    EXPECT_EQ(failure(frame(CodexIPCProjectionParser::defaultMemoryLimit)), std::nullopt);
    EXPECT_EQ(failure(frame(CodexIPCProjectionParser::defaultMemoryLimit + 1)), Case::limit);
}

TEST(CodexIPCProjectionParser, ReadsAPatchValueOnlyAfterItsPath)
{
    // Puts the given members after "op" in the order they are written, which is what this test is
    // about.
    const auto patch = [](const std::string& members) {
        return R"({"params":{"change":{"type":"patches","patches":[{"op":"replace",)" + members + "}]}}}";
    };
    // The path decides whether a value is kept, so a value that comes before it cannot be judged.
    EXPECT_EQ(failure(patch(R"("value":"completed","path":["turns",0,"status"])")), Case::unsupported);
    EXPECT_EQ(failure(patch(R"("path":"turns","value":1)")), Case::unsupported);
    // An index of 100000 was accepted in the projection test above; 100001 is the first that is
    // refused.
    EXPECT_EQ(failure(patch(R"("path":["turns",100001,"status"],"value":1)")), Case::malformed);
    EXPECT_EQ(failure(patch(R"("path":["turns",2.5,"status"],"value":1)")), Case::malformed);
    EXPECT_EQ(failure(patch(R"("path":["turns",-1],"value":1)")), Case::malformed);
    EXPECT_EQ(failure(patch(R"("path":["turns",true],"value":1)"), 1), Case::malformed);
    // A bad element does not matter while no value needs it.
    EXPECT_EQ(failure(patch(R"("path":["turns",2.5])")), std::nullopt);
}

TEST(CodexIPCProjectionParser, BoundsTheBytesOfOneFrame)
{
    // Never touched: the bound is checked before any byte of a chunk is looked at.
    constexpr std::size_t size = CodexIPCProjectionParser::maximumInputBytes;
    // Reserves address space without filling it. The pages read as zero bytes, so 512 MiB cost
    // next to no memory.
    void* const pages = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    const QByteArrayView zeros(static_cast<const char*>(pages), static_cast<qsizetype>(size));
    {
        CodexIPCProjectionParser parser;
        // The quote takes one byte of the frame, so the full block after it makes one byte too
        // many.
        parser.feed("\"");
        try {
            parser.feed(zeros);
            ADD_FAILURE() << "a frame over 512 MiB was taken";
        } catch (const CodexIPCError& error) {
            EXPECT_EQ(error.reason(), Case::limit);
        }
    }
    {
        // Exactly 512 MiB is allowed: the first zero byte inside the string is what fails.
        CodexIPCProjectionParser parser;
        parser.feed("\"");
        try {
            // One byte less makes quote and block exactly the maximum, so the length check passes
            // and the content is read.
            parser.feed(zeros.first(static_cast<qsizetype>(size - 1)));
            ADD_FAILURE() << "a raw zero byte was taken";
        } catch (const CodexIPCError& error) {
            EXPECT_EQ(error.reason(), Case::malformed);
        }
    }
    ::munmap(pages, size);
}

} // namespace

} // namespace codexIPCProjectionParserTest
