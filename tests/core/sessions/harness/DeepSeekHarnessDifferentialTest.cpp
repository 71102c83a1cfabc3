// A reader kept across changes of a DeepSeek Harness tree reads what a fresh one reads.
#include "../ReaderDifferential.h"
#include "../SessionsTestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace ferrolune::deepSeekHarnessDifferentialTest {
namespace {

// Paths and IDs come from small pools, so repeated draws often name the same file again and cache
// entries often refer to sessions that exist.
class DeepSeekHarnessTreeGenerator final : public test::SessionTreeGenerator
{
public:
    AgentProvider provider() const override { return AgentProvider::deepSeekHarness; }

    std::string newFile(std::mt19937& random) override
    {
        const std::string id = "session-" + std::to_string(pick(random, 6));
        switch (pick(random, 6)) {
        case 0:
        case 1:
            // With two projects and six IDs, one session can turn up in both projects. About one
            // log in four carries a generation from 0 to 6 in its name.
            return ".dsh/sessions/--p" + std::to_string(pick(random, 2)) + "--/" + id + "/session" +
                   (pick(random, 4) == 0 ? ".v" + std::to_string(pick(random, 7)) : "") + ".jsonl";
        case 2:
            return ".dsh/storages/workspace.json";
        // Three of the six draws end here, so projection files are as frequent as logs and the
        // workspace file together.
        default:
            return ".dsh/storages/session_projcache/sessions/" + id + ".json";
        }
    }

    std::string content(std::mt19937& random, const std::string& relative) override
    {
        if (relative.ends_with(".jsonl"))
            return "{}\n";
        if (relative.ends_with("workspace.json"))
            return R"({"global":{"archivedSessionIds":[")" + id(random) + R"(",")" + id(random) + "\"]}}";
        switch (pick(random, 6)) {
        case 0:
            // The JSON ends before the record's value, so the file cannot be parsed.
            return R"({"version":7,"record":)";
        case 1:
            return R"({"version":6,"record":{"rows":{"title":{"ver":1,"val":"Old format"}}}})";
        default:
            return R"({"version":7,"record":{"identity":{"createdAt":)" + milliseconds(random) +
                   R"(,"cwd":"/work/p)" + std::to_string(pick(random, 3)) +
                   R"("},"rows":{"title":{"ver":1,"val":"Title )" + std::to_string(pick(random, 4)) +
                   R"("},"sessionListMetadata":{"ver":1,"val":{"blank":)" +
                   (pick(random, 8) == 0 ? "true" : "false") + R"(,"lastPromptAt":)" + milliseconds(random) +
                   R"(}},"subagentCatalog":{"ver":3,"val":{"head":{"values":[{"childId":")" + id(random) +
                   "\"}]}}}}}}";
        }
    }

    std::string appendix(std::mt19937& random, const std::string& relative) override
    {
        // For a JSON file a space leaves the document valid and an extra brace breaks it. A log
        // simply gains a line.
        return relative.ends_with(".jsonl") ? "{}\n" : std::string(pick(random, 2) == 0 ? " " : "}");
    }

private:
    static int pick(std::mt19937& random, int below)
    {
        // The distribution includes both ends, hence the minus one: pick(random, 6) gives 0 to 5.
        // `below` must be at least 1.
        return std::uniform_int_distribution<int>(0, below - 1)(random);
    }

    // Draws from eight IDs while newFile() uses six, so session-6 and session-7 refer to sessions
    // that newFile() does not name.
    static std::string id(std::mt19937& random) { return "session-" + std::to_string(pick(random, 8)); }

    // Mostly in the past; now and then beyond the tolerance for the future.
    static std::string milliseconds(std::mt19937& random)
    {
        // One draw in six lies an hour ahead; the others lie 1 to 7200 seconds back.
        const double seconds =
            pick(random, 6) == 0 ? test::nowUnix + 3600 : test::nowUnix - 1 - pick(random, 7200);
        // The cast drops the fraction, because std::to_string of a double would print decimals
        // into the JSON.
        return std::to_string(static_cast<long long>(seconds * 1000));
    }
};

TEST(DeepSeekHarnessDifferential, AKeptReaderReadsWhatAFreshOneReads)
{
    DeepSeekHarnessTreeGenerator generator;
    // Fixed seeds make a failing run repeatable. The limit of 2 is below the six possible IDs, so
    // the second run also covers trees that hold more sessions than may be listed.
    for (const auto& [seed, limit] : {std::pair{41U, 200}, std::pair{42U, 2}})
        test::runDifferential(generator, seed, test::differentialSteps, limit);
}

} // namespace
} // namespace ferrolune::deepSeekHarnessDifferentialTest
