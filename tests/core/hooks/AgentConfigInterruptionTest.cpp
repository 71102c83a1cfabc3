// An apply killed at any moment leaves the agent's file whole, and ownership is checked as an
// ordinary user would meet it.
#include "TypedFailure.h"
#include "core/hooks/AgentConfigFiles.h"
#include "core/hooks/AgentConfigIntegration.h"
#include "core/hooks/ConfigurationDocument.h"
#include "hooksupport/TestSeam.h"
#include "testsupport/Processes.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/Unprivileged.h"

#include <csignal>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace agentConfigInterruptionTest {

using namespace ferrolune;
using namespace ferrolune::test;
using Provider = AgentConfigProvider;

namespace {

// A home with the relay in place and the agents' folders made.
void prepareHome(const TemporaryDirectory& home)
{
    ::mkdir(home.file("data").c_str(), 0700);
    ::mkdir(home.file("data/bin").c_str(), 0700);
    ::mkdir(home.file(".claude").c_str(), 0700);
    ::mkdir(home.file(".kimi-code").c_str(), 0700);
    writeFile(home.file("data/bin/ferrolune-hook"), "#!/bin/sh\n");
    ::chmod(home.file("data/bin/ferrolune-hook").c_str(), 0700);
}

AgentConfigIntegration editorIn(const TemporaryDirectory& home)
{
    return AgentConfigIntegration(home.path(), home.file("data"), home.file("data/bin/ferrolune-hook"));
}

AgentConfigReceipt enable(const AgentConfigIntegration& editor, Provider provider, bool statusLine)
{
    const auto plan = editor.plan(provider, statusLine, false);
    return editor.apply(plan, {plan.id, plan.provider, true});
}

AgentConfigReceipt remove(const AgentConfigIntegration& editor, Provider provider)
{
    const auto plan = editor.removalPlan(provider);
    return editor.apply(plan, {plan.id, plan.provider, true});
}

// Replacements a child may start before it is killed at the start of the next one.
int replacementsBeforeKill = 0;

void killAtReplacement(const std::string&)
{
    if (replacementsBeforeKill-- == 0)
        ::raise(SIGKILL);
}

// Runs `work` in a child that is killed where `point` says: at the start of its file
// replacement number `point` (from 1), or for 0 once the agent's new file is written but not yet
// exchanged. True when the child was killed, false when it finished first.
template <typename Work> bool killedAt(int point, Work&& work)
{
    const pid_t child = forkQuietly();
    if (child == 0) {
        replacementsBeforeKill = point - 1;
        const TestSeam<void(const std::string&)>::Scope seam(AgentConfigFiles::beforeReplacement,
                                                             point > 0 ? killAtReplacement : nullptr);
        try {
            work([point] {
                if (point == 0)
                    ::raise(SIGKILL);
            });
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "the killed operation failed on its own";
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

class AgentConfigInterruptionTest : public ::testing::Test
{
protected:
    AgentConfigInterruptionTest() { prepareHome(m_home); }

    AgentConfigIntegration editor() const { return editorIn(m_home); }

    TemporaryDirectory m_home;
};

TEST_F(AgentConfigInterruptionTest, LeavesOldOrNewBytesWhenKilled)
{
    const std::string settings = m_home.file(".claude/settings.json");
    const std::string original =
        "{\n  \"model\": \"opus\",\n  \"env\": {\"A\": \"" + std::string(4096, 'x') + "\"}\n}\n";
    writeFile(settings, original);
    for (int round = 0; round < 20; ++round) {
        const pid_t child = forkQuietly();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Enable and remove again and again until killed; refusals of a half-done state are fine.
            for (;;) {
                for (const bool enable : {true, false}) {
                    try {
                        const auto plan = enable ? editor().plan(Provider::claude, true, false)
                                                 : editor().removalPlan(Provider::claude);
                        editor().apply(plan, {plan.id, plan.provider, true});
                    } catch (const std::exception&) {
                    }
                }
            }
        }
        ::usleep(static_cast<useconds_t>(2000 + round * 1500));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::string bytes = readFile(settings);
        EXPECT_NO_THROW(ConfigurationDocument{bytes}) << "round " << round;
        EXPECT_TRUE(bytes == original || bytes.find("\"hooks\"") != std::string::npos) << "round " << round;
        EXPECT_NE(bytes.find(std::string(4096, 'x')), std::string::npos) << "round " << round;
    }
}

TEST_F(AgentConfigInterruptionTest, RefusesFilesAnOrdinaryUserDoesNotOwn)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "only root can give a file to another account";
    writeFile(m_home.file(".claude/settings.json"), "{}");
    handToUnprivileged(m_home.path());
    // Root's file in the user's own directory, as another account's would be.
    ASSERT_EQ(::chown(m_home.file(".claude/settings.json").c_str(), 0, 0), 0);
    runUnprivileged([&] {
        EXPECT_EQ(configFailure([&] { editor().plan(Provider::claude, false, false); }),
                  AgentConfigErrorCase::unsafePath);
        EXPECT_NO_THROW(editor().plan(Provider::cursor, false, false));
    });
}

// A re-enable that replaces Ferrolune's entries with a new generation, killed at every step:
// afterwards every entry of ours in the file is recorded, so a removal, or another enable and
// then a removal, gives back the user's content without warnings.
TEST(AgentConfigInterruption, KeepsEveryEntryOwnedWhenAReEnableIsKilled)
{
    struct Scenario
    {
        const char* name;
        Provider provider;
        std::string original;
        bool firstStatusLine;
        bool secondStatusLine;
    };
    const std::string claude = R"({"model": "opus", "statusLine": {"type": "command", "command": "mine"},
 "hooks": {"Stop": [{"hooks": [{"type": "command", "command": "other-tool"}]}]}})";
    const Scenario scenarios[] = {
        {"status line added", Provider::claude, claude, false, true},
        {"status line dropped", Provider::claude, claude, true, false},
        {"status line kept", Provider::claude, "{}", true, true},
        {"kimi tables", Provider::kimi, "model = \"k2\"\n", false, false},
    };
    const auto content = [](Provider provider, const std::string& bytes) {
        return provider == Provider::kimi ? nlohmann::json(bytes) : nlohmann::json::parse(bytes);
    };
    for (const auto& scenario : scenarios) {
        for (const bool enableAgain : {false, true}) {
            bool killed = true;
            for (int point = 0; killed; ++point) {
                SCOPED_TRACE(std::string(scenario.name) + (enableAgain ? ", enabled again" : "") +
                             ", kill point " + std::to_string(point));
                const TemporaryDirectory home;
                prepareHome(home);
                const auto editor = editorIn(home);
                const std::string target = editor.target(scenario.provider);
                writeFile(target, scenario.original);
                const auto first = enable(editor, scenario.provider, scenario.firstStatusLine);
                // Kimi's entries only change with a new generation, which a switched-off relay forces.
                editor.writeConnection(scenario.provider, false, first.generation);
                killed = killedAt(point, [&](const auto& beforeExchange) {
                    auto child = editor;
                    child.beforeConfigurationExchange = beforeExchange;
                    enable(child, scenario.provider, scenario.secondStatusLine);
                });
                if (!killed && point == 0) {
                    ADD_FAILURE() << "the apply never reached the exchange";
                }
                if (enableAgain) {
                    ASSERT_NO_THROW(enable(editor, scenario.provider, scenario.secondStatusLine));
                }
                AgentConfigReceipt receipt;
                ASSERT_NO_THROW(receipt = remove(editor, scenario.provider));
                EXPECT_TRUE(receipt.warnings.empty()) << receipt.warnings.front();
                const std::string bytes = readFile(target);
                EXPECT_EQ(bytes.find("ferrolune-hook"), std::string::npos) << bytes;
                EXPECT_EQ(content(scenario.provider, bytes), content(scenario.provider, scenario.original));
                const std::string ours =
                    home.file("data/private/") + std::string(rawValue(scenario.provider));
                for (const auto& directory :
                     {editor.directoryOf(scenario.provider), ours, ours + "/backups"}) {
                    for (const auto& name : directoryEntries(directory))
                        EXPECT_FALSE(AgentConfigFiles::isTemporaryName(name)) << directory << "/" << name;
                }
                killed = killed || point == 0;
            }
        }
    }
}

} // namespace

} // namespace agentConfigInterruptionTest
