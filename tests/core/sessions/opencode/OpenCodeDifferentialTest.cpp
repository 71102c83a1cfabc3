// A reader kept across changes of OpenCode's session files reads what a fresh one reads.
#include "../ReaderDifferential.h"
#include "../SessionsTestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace ferrolune::openCodeDifferentialTest {
using namespace Qt::StringLiterals;

namespace {

// Builds small trees of session files for runDifferential. Two projects, twelve numbers and three
// extensions give only 72 possible paths, so paths soon repeat and one session id can turn up in
// several files.
class OpenCodeTreeGenerator final : public test::SessionTreeGenerator
{
public:
    AgentProvider provider() const override { return AgentProvider::openCode; }

    LocalSessionDirectoryReader::Environment environment(const std::string& home) const override
    {
        return {{u"XDG_DATA_HOME"_s, test::qs(home + "/data")}};
    }

    std::string newFile(std::mt19937& random) override
    {
        // Now and then a file that is no session's.
        const std::string extension = pick(random, 10) == 0  ? ".txt"
                                      : pick(random, 4) == 0 ? ".jsonl"
                                                             : ".json";
        return "data/opencode/storage/session/project" + std::to_string(pick(random, 2)) + "/ses_" +
               std::to_string(pick(random, 12)) + extension;
    }

    // Session files that are valid, malformed, truncated, of the wrong types or from the future.
    std::string content(std::mt19937& random, const std::string& relative) override
    {
        const std::size_t slash = relative.rfind('/');
        // The id is the file name up to its first dot, so ".../ses_7.jsonl" gives "ses_7" and the
        // content agrees with the name.
        const std::string id = relative.substr(slash + 1, relative.find('.', slash) - slash - 1);
        // Whole seconds, at most 7199 of them before now, in milliseconds.
        const long long updated = static_cast<long long>(test::nowUnix * 1000) - pick(random, 7200) * 1000;
        const std::string valid =
            R"({"id":")" + id + R"(","title":"Session )" + std::to_string(pick(random, 100)) +
            R"(","directory":"/work/p","time":{"updated":)" + std::to_string(updated) + "}}";
        // Three draws in eight give a file cut in half, one with a number for a title, or one
        // dated 600,000 ms (ten minutes) ahead; the other five give a valid file.
        switch (pick(random, 8)) {
        case 0:
            return valid.substr(0, valid.size() / 2);
        case 1:
            return R"({"id":")" + id + R"(","title":7,"directory":"","time":{"updated":1}})";
        case 2:
            return R"({"id":")" + id + R"(","title":"ahead","directory":"","time":{"updated":)" +
                   std::to_string(static_cast<long long>(test::nowUnix * 1000) + 600'000) + "}}";
        default:
            return valid;
        }
    }

    // A space after a whole document leaves it valid JSON, while an extra closing brace makes it
    // malformed.
    std::string appendix(std::mt19937& random, const std::string&) override
    {
        return pick(random, 2) == 0 ? " " : "}";
    }

private:
    static int pick(std::mt19937& random, int below)
    {
        // The distribution includes both ends, so pick(random, 2) gives 0 or 1; below must be at
        // least 1.
        return std::uniform_int_distribution<int>(0, below - 1)(random);
    }
};

TEST(OpenCodeDifferential, AKeptReaderReadsWhatAFreshOneReads)
{
    OpenCodeTreeGenerator generator;
    // The 72 possible paths stay under a limit of 200, while a limit of 3 can be exceeded, so the
    // second run also covers lists that are cut.
    for (const auto& [seed, limit] : {std::pair{51U, 200}, std::pair{52U, 3}})
        test::runDifferential(generator, seed, test::differentialSteps, limit);
}

} // namespace
} // namespace ferrolune::openCodeDifferentialTest
