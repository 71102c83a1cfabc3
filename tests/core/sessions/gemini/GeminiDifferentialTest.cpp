// A reader kept across changes of a Gemini CLI tree reads what a fresh one reads.
#include "../ReaderDifferential.h"

#include <gtest/gtest.h>
#include <string>

namespace ferrolune::geminiDifferentialTest {
namespace {

// Invents paths and contents for a Gemini CLI tree. It keeps no state and draws only from the
// engine it is given, and its pools are small, so that paths, session ids and summaries recur.
class GeminiTreeGenerator final : public test::SessionTreeGenerator
{
public:
    AgentProvider provider() const override { return AgentProvider::geminiCLI; }

    std::string newFile(std::mt19937& random) override
    {
        // Three projects, eight numbers and three extensions make 72 possible paths, so a new name
        // can well meet a file that already exists. One draw in ten gives .txt, and the rest split
        // evenly between .json and .jsonl.
        const std::string project = ".gemini/tmp/hash" + std::to_string(pick(random, 3)) + "/chats/";
        // Now and then a file that is no chat.
        const std::string extension = pick(random, 10) == 0  ? ".txt"
                                      : pick(random, 2) == 0 ? ".json"
                                                             : ".jsonl";
        return project + "session-" + std::to_string(pick(random, 8)) + extension;
    }

    std::string content(std::mt19937& random, const std::string& relative) override
    {
        // Everything but a .jsonl file gets a single document. One in five is cut off, one has a
        // number as its projectHash, and the other three are well formed.
        if (!isLog(relative)) {
            switch (pick(random, 5)) {
            case 0:
                return R"({"sessionId":)";
            case 1:
                return R"({"sessionId":")" + session(random) + R"(","projectHash":7})";
            default:
                return R"({"sessionId":")" + session(random) +
                       R"(","projectHash":"abcdef0123",)"
                       R"("summary":"Chat )" +
                       std::to_string(pick(random, 4)) + R"(","kind":")" +
                       (pick(random, 6) == 0 ? "subagent" : "main") + "\"}";
            }
        }
        // Opens with a session line, so that the updates appended after it have something to
        // change.
        std::string text = R"({"sessionId":")" + session(random) +
                           R"(","projectHash":"abcdef0123"})"
                           "\n";
        const int lines = pick(random, 4);
        for (int index = 0; index < lines; ++index)
            text += appendix(random, relative);
        // Rarely a log beyond the read limit, so that its ends are sampled.
        if (pick(random, 20) == 0)
            text += std::string(140000, ' ') + "\n" + R"({"$set":{"summary":"Late"}})" + "\n";
        return text;
    }

    // Ignores the path, so the result is a piece of a log whatever kind of file it is for.
    std::string appendix(std::mt19937& random, const std::string&) override
    {
        switch (pick(random, 6)) {
        case 0:
            return "x\n";
        case 1:
            return R"({"$set":{"summary":"Summary )" + std::to_string(pick(random, 4)) + "\"}}\n";
        case 2:
            return R"({"sessionId":")" + session(random) +
                   R"(","projectHash":"ff00"})"
                   "\n";
        case 3:
            // Has no newline, so the next appendix continues this broken line: "x" after it gives
            // a line ending in "cutx".
            return R"({"$set":{"summary":"cut)";
        default:
            return R"({"type":"message","content":"hello"})"
                   "\n";
        }
    }

private:
    static int pick(std::mt19937& random, int below)
    {
        // The distribution includes both ends, hence below - 1; below must be at least 1.
        return std::uniform_int_distribution<int>(0, below - 1)(random);
    }

    static bool isLog(const std::string& relative) { return relative.ends_with(".jsonl"); }

    // A few session ids, so that copies of one session meet; now and then one that is none.
    static std::string session(std::mt19937& random)
    {
        if (pick(random, 12) == 0)
            return "not-a-uuid";
        return "0f8fad5b-d9cb-469f-a165-70867728950" + std::to_string(pick(random, 4));
    }
};

TEST(GeminiDifferential, AKeptReaderReadsWhatAFreshOneReads)
{
    GeminiTreeGenerator generator;
    // The limit of 200 exceeds the 72 possible paths, while 2 is less than the four valid session
    // ids, so the second run can reach its limit.
    for (const auto& [seed, limit] : {std::pair{31U, 200}, std::pair{32U, 2}})
        test::runDifferential(generator, seed, test::differentialSteps, limit);
}

} // namespace
} // namespace ferrolune::geminiDifferentialTest
