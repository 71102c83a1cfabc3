// An apply killed at any moment leaves the agent's file whole, and ownership is checked as an
// ordinary user would meet it.
#include "TypedFailure.h"
#include "core/hooks/AgentConfigIntegration.h"
#include "core/hooks/ConfigurationDocument.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/Unprivileged.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ferrolune;
using namespace ferrolune::test;
using Provider = AgentConfigProvider;

namespace {

class AgentConfigInterruptionTest : public ::testing::Test
{
protected:
    AgentConfigInterruptionTest()
    {
        ::mkdir(m_home.file("data").c_str(), 0700);
        ::mkdir(m_home.file("data/bin").c_str(), 0700);
        ::mkdir(m_home.file(".claude").c_str(), 0700);
        writeFile(m_home.file("data/bin/ferrolune-hook"), "#!/bin/sh\n");
        ::chmod(m_home.file("data/bin/ferrolune-hook").c_str(), 0700);
    }

    AgentConfigIntegration editor() const
    {
        return AgentConfigIntegration(m_home.path(), m_home.file("data"),
                                      m_home.file("data/bin/ferrolune-hook"));
    }

    TemporaryDirectory m_home;
};

TEST_F(AgentConfigInterruptionTest, LeavesOldOrNewBytesWhenKilled)
{
    const std::string settings = m_home.file(".claude/settings.json");
    const std::string original =
        "{\n  \"model\": \"opus\",\n  \"env\": {\"A\": \"" + std::string(4096, 'x') + "\"}\n}\n";
    writeFile(settings, original);
    for (int round = 0; round < 20; ++round) {
        const pid_t child = ::fork();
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

} // namespace
