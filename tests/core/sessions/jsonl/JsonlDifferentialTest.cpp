// A reader kept across changes of a Claude-style or Qwen Code tree reads what a fresh one reads.
#include "../ReaderDifferential.h"
#include "../SessionsTestSupport.h"
#include "QwenJournalBuilder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ferrolune::jsonlDifferentialTest {
namespace {

using test::numberedUuid;

// Builds random session logs for a differential test that compares a reader kept across changes
// with a fresh one. The base generator picks paths and fills them with records, from sound ones to
// broken, mistyped and cut ones, and the derived one sometimes swaps a log for a journal. Both
// tests hand a generator, a seed and a session limit to the shared harness. The session id inside
// a record is taken from its file name, so path and content agree. Randomness comes from the
// engine passed in, and the seeds are fixed.
class JsonlTreeGenerator : public test::SessionTreeGenerator
{
public:
    JsonlTreeGenerator(AgentProvider provider, std::string root, std::string sessionFolder)
        : m_provider(std::move(provider)), m_root(std::move(root)), m_sessionFolder(std::move(sessionFolder))
    {}

    AgentProvider provider() const override { return m_provider; }

    std::string newFile(std::mt19937& random) override
    {
        // The ranges are small on purpose: 3 projects with 9 names each give 27 paths, so the same
        // session id can turn up in several projects.
        const std::string project = "-work-p" + std::to_string(pick(random, 3));
        // Now and then a name that is no session's.
        const std::string name = pick(random, 12) == 0 ? "notes" : numberedUuid(pick(random, 8));
        return m_root + "/projects/" + project + m_sessionFolder + "/" + name + ".jsonl";
    }

    std::string content(std::mt19937& random, const std::string& relative) override
    {
        std::string text;
        // Gives 0 to 5 records, so an empty file is one of the cases.
        const int lines = pick(random, 6);
        for (int index = 0; index < lines; ++index)
            text += appendix(random, relative);
        // Rarely a log beyond the read limit, so that its ends are sampled.
        if (pick(random, 25) == 0)
            text += std::string(140000, ' ') + "\n" + line(relative, "assistant", "/work/late");
        return text;
    }

    std::string appendix(std::mt19937& random, const std::string& relative) override
    {
        // Cases 0 to 8 are one draw each and the default takes 9 and 10, so ordinary records come
        // up in 2 of 11 draws.
        switch (pick(random, 11)) {
        case 0:
            return "x\n";
        case 1:
            return "1\n";
        case 2:
            return R"({"type":1,"sessionId":")" + stem(relative) + "\"}\n";
        case 3:
            return line(relative, "user", "/work/app", R"(,"isSidechain":true)");
        case 4:
            return R"({"type":"custom-title","sessionId":")" + stem(relative) + R"(","customTitle":"Title )" +
                   std::to_string(pick(random, 5)) + "\"}\n";
        case 5:
            return R"({"type":"summary","summary":"Summary"})"
                   "\n";
        // The first 20 bytes are {"type":"user","sess with no newline, so whatever is appended
        // next runs on in the same line.
        case 6:
            // Cut in the middle, as an agent's write may be seen half done.
            return line(relative, "user", "/work/cut").substr(0, 20);
        case 7:
            return R"({"type":"system","subtype":"custom_title","sessionId":")" + stem(relative) +
                   R"(","systemPayload":{"customTitle":"Qwen title"}})"
                   "\n";
        // Repeats the cwd key in one object, first as a string and then as a number.
        case 8:
            return line(relative, "user", "/work/app", R"(,"cwd":7)");
        default:
            return line(relative, pick(random, 2) == 0 ? "user" : "assistant",
                        "/work/p" + std::to_string(pick(random, 3)));
        }
    }

protected:
    // The distribution includes both ends, hence below - 1: pick(random, 3) gives 0, 1 or 2. The
    // bound must be at least 1.
    static int pick(std::mt19937& random, int below)
    {
        return std::uniform_int_distribution<int>(0, below - 1)(random);
    }

    static std::string stem(const std::string& relative)
    {
        // The 6 is the length of ".jsonl", which the path must end with. For "a/notes.jsonl" the
        // slash is at 1 and 13 - 1 - 1 - 6 leaves the 5 characters of "notes". Without a slash,
        // npos + 1 wraps to 0 and the count still comes out right.
        const std::size_t slash = relative.rfind('/');
        return relative.substr(slash + 1, relative.size() - slash - 1 - 6);
    }

    // The extra text goes in just before the closing brace, so it must start with its own comma.
    // Nothing is escaped, so the arguments must be valid inside a JSON string.
    static std::string line(const std::string& relative, const std::string& type,
                            const std::string& directory, const std::string& extra = {})
    {
        return R"({"type":")" + type + R"(","sessionId":")" + stem(relative) + R"(","cwd":")" + directory +
               "\"" + extra + "}\n";
    }

private:
    AgentProvider m_provider;
    std::string m_root;
    std::string m_sessionFolder;
};

// Qwen Code logs, some of them managed-session journals whose title lives in a resource.
class QwenTreeGenerator final : public JsonlTreeGenerator
{
public:
    QwenTreeGenerator() : JsonlTreeGenerator(AgentProvider::qwenCode, ".qwen", "/chats") {}

    // Has to run before content, which builds the journal's root from this path.
    void begin(const std::string& home) override { m_home = home; }

    std::string content(std::mt19937& random, const std::string& relative) override
    {
        // Two of three logs stay plain. A file called "notes" does too, since its stem is no
        // session id to build a journal for.
        if (pick(random, 3) != 0 || stem(relative) == "notes")
            return JsonlTreeGenerator::content(random, relative);
        const test::QwenJournalBuilder journal(m_home + "/.qwen", stem(relative));
        const auto title = journal.titleResource("Managed " + std::to_string(pick(random, 3)));
        std::string text =
            line(relative, "user", "/work/managed") + journal.header() + journal.metadataEvent(1, title);
        // One journal in four ends without the commit, leaving its title event uncommitted.
        if (pick(random, 4) != 0)
            text += journal.commit(1, 1);
        return text;
    }

private:
    std::string m_home;
};

TEST(JsonlDifferential, AKeptReaderReadsWhatAFreshOneReads)
{
    struct Case
    {
        AgentProvider provider;
        std::string root;
        // With at most 27 paths in the tree, 200 is never reached, while 3 makes the limit cut the
        // list.
        int sessionLimit;
    };
    const std::vector<Case> cases{{AgentProvider::claude, ".claude", 200},
                                  {AgentProvider::claude, ".claude", 3},
                                  {AgentProvider::qoder, ".qoder", 200}};
    // Raised before each run, so the three cases use seeds 12, 13 and 14.
    unsigned seed = 11;
    for (const Case& tree : cases) {
        JsonlTreeGenerator generator(tree.provider, tree.root, "");
        test::runDifferential(generator, ++seed, test::differentialSteps, tree.sessionLimit);
    }
}

TEST(JsonlDifferential, AKeptReaderReadsQwenTitlesAsAFreshOne)
{
    QwenTreeGenerator generator;
    for (unsigned seed : {21U, 22U})
        test::runDifferential(generator, seed, test::differentialSteps, 200);
}

} // namespace
} // namespace ferrolune::jsonlDifferentialTest
