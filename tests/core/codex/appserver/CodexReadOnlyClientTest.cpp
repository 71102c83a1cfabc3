/*
 * Exercises the client's dealings with a real child process: launch and handshake, matching of
 * answers to requests, time limits, and the ending of the child and its descendants. The fake
 * program follows a script written beforehand and logs its start, its process ids and the lines it
 * receives. Request ids tie the tests together: the handshake uses 1, the next request 2, and
 * lines with another id must not be taken for the answer.
 */
#include "core/codex/appserver/CodexAnswerFields.h"
#include "core/model/Cancelled.h"
#include "platform/ChildProcess.h"
#include "tests/core/codex/appserver/CodexClientFixture.h"
#include "testsupport/BuildPaths.h"
#include "testsupport/Processes.h"

#include <QDir>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace ferrolune::test::codexReadOnlyClientTest {
namespace {

using Json = nlohmann::json;
using Case = CodexReadErrorCase;

class CodexReadOnlyClientTest : public CodexClientFixture
{};

TEST_F(CodexReadOnlyClientTest, startsFilteredChildAndShakesHands)
{
    ::setenv("CODEX_HOME", "/codex/home", 1);
    ::setenv("CODEX_SECRET", "hidden", 1);
    ::setenv("FERROLUNE_PASSES", "kept", 1);
    // The client has to start while the variables are set, since the child's environment derives
    // from this process. CODEX_HOME is let through, the other CODEX_ name is withheld, and an
    // unrelated name passes.
    start()->close();
    ::unsetenv("CODEX_HOME");
    ::unsetenv("CODEX_SECRET");
    ::unsetenv("FERROLUNE_PASSES");

    const std::vector<Json> starts = fake.starts();
    ASSERT_EQ(starts.size(), 1u);
    const Json& environment = starts[0]["environment"];
    EXPECT_EQ(environment["CODEX_HOME"], "/codex/home");
    EXPECT_FALSE(environment.contains("CODEX_SECRET"));
    EXPECT_EQ(environment["FERROLUNE_PASSES"], "kept");
    EXPECT_EQ(starts[0]["arguments"], Json({"app-server", "--stdio", "-c", "analytics.enabled=false"}));
    EXPECT_EQ(starts[0]["directory"], QDir::homePath().toStdString());
    EXPECT_EQ(starts[0]["standardError"], "/dev/null");

    const std::vector<std::string> lines = fake.lines();
    ASSERT_EQ(lines.size(), 2u);
    // Compared as parsed JSON, so the order of keys does not matter.
    EXPECT_EQ(
        Json::parse(lines[0]),
        Json::parse(R"({"id":1,"method":"initialize","params":{"clientInfo":{"name":"ferrolune_readonly",)"
                    R"("version":"0.1"},"capabilities":{"experimentalApi":false}}})"));
    // A notification: it has no id, uses up no number and expects no answer.
    EXPECT_EQ(lines[1], R"({"method":"initialized"})");
}

TEST_F(CodexReadOnlyClientTest, skipsNotificationsAndKeepsFollowingLine)
{
    // The account answer arrives in pieces behind a notification and an empty line, and carries
    // the next answer in the same write; that one must serve the next request.
    fake.write(Json::parse(R"({"answers": {
        "account/read": [{"before": ["{\"method\":\"account/updated\",\"params\":{}}", ""], "pieces": 4,
            "after": ["{\"id\":3,\"result\":{\"rateLimits\":{\"limitName\":\"early\",\"primary\":{}}}}"]}],
        "account/rateLimits/read": [{"result": {"rateLimits": {"limitName": "late", "primary": {}}}}]}})"));
    const auto client = start();
    const CodexReadResult result = client->readOverview(false, true);
    ASSERT_TRUE(result.usage.has_value());
    ASSERT_EQ(result.usage->windows.size(), 1);
    // The line with id 3 came along with the account answer, before the limits were requested.
    // "early" shows that it was kept in the buffer and matched; dropping it would have given
    // "late".
    EXPECT_TRUE(result.usage->windows[0].label.startsWith(QStringLiteral("early · ")));
    EXPECT_EQ(fake.requests().at(1)["id"], 2);
}

TEST_F(CodexReadOnlyClientTest, matchingAnswerFailures)
{
    // An error member counts even when it is null, and a result has to be an object. The raw line
    // bears id 2, that of the account request, so it is matched and then rejected for lacking both
    // members.
    const struct
    {
        const char* name;
        Json step;
        Case reason;
    } cases[] = {
        {"nullError", {{"error", nullptr}}, Case::requestFailed},
        {"arrayResult", {{"result", Json::array()}}, Case::invalidResponse},
        {"noResult", {{"raw", R"({"id":2})"}}, Case::invalidResponse},
        {"exitMidRequest", {{"exit", 0}}, Case::disconnected},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        fake.write({{"answers", {{"account/read", {testCase.step}}}}});
        const auto client = start();
        expectFailure(testCase.reason, [&] { client->readOverview(false, true); });
    }
}

TEST_F(CodexReadOnlyClientTest, writingToEndedChildDisconnectsWithoutSignal)
{
    fake.write({{"answers", {{"account/read", {{{"exit", 0}}}}}}});
    const auto client = start();
    expectFailure(Case::disconnected, [&] { client->readOverview(false, true); });
    // The child is gone: this write meets a closed pipe, which must not end the test process.
    expectFailure(Case::disconnected, [&] { client->readOverview(false, true); });
}

TEST_F(CodexReadOnlyClientTest, oversizedLineIsTooLarge)
{
    // One byte over the limit and no newline, so the client has to give up on the size of its
    // buffer, not on a finished line.
    fake.write({{"answers",
                 {{"account/read", {{{"unterminated", CodexReadOnlyClient::maximumBufferedBytes + 1}}}}}}});
    // A generous time limit, so that passing on the long line does not end in a timeout first.
    const auto client = start(20);
    expectFailure(Case::responseTooLarge, [&] { client->readOverview(false, true); });
}

TEST_F(CodexReadOnlyClientTest, lateAnswerIsSkippedByNextRequest)
{
    // The first answer takes 1.5 seconds against a limit of 1 and arrives while nobody waits for
    // it, or during the next request.
    fake.write(Json::parse(R"({"answers": {"account/read": [
        {"delay": 1.5, "result": {"account": {"type": "chatgpt", "email": "late@example.com"}}},
        {"result": {"account": {"type": "chatgpt", "email": "now@example.com"}}}]}})"));
    const auto client = start(1);
    try {
        client->readOverview(false, true);
        ADD_FAILURE() << "no timeout";
    } catch (const CodexReadError& error) {
        // Compares the whole error, so it has to name the account request and not only the reason.
        EXPECT_EQ(error, CodexReadError::requestTimedOut(CodexReadMethod::account));
    }
    // The late line still bears the id of the request that timed out. The second read uses a new
    // id, skips that line and takes the answer meant for it.
    EXPECT_EQ(client->readOverview(false, true).accountKey,
              CodexAnswerFields::digest(QStringLiteral("chatgpt:now@example.com")));
}

TEST_F(CodexReadOnlyClientTest, closeEndsStubbornChildAndItsGroup)
{
    fake.write({{"ignoreEnd", true}, {"grandchild", true}});
    const auto client = start();
    pid_t grandchild = 0;
    // The fake reports the process id of its grandchild in the log, as this process has no other
    // handle on it.
    for (const Json& record : fake.log())
        if (record.contains("grandchild"))
            grandchild = record["grandchild"].get<pid_t>();
    const pid_t child = fake.starts().at(0)["pid"].get<pid_t>();
    ASSERT_GT(grandchild, 0);

    const auto begin = std::chrono::steady_clock::now();
    client->close();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // The child ignores the gentler requests to end, so close() has to sit out its waiting periods
    // before it resorts to force. The lower bound shows that it does wait, the upper one that the
    // wait is limited.
    EXPECT_GE(seconds, 3.9);
    EXPECT_LT(seconds, 7);
    EXPECT_TRUE(processGone(child));
    EXPECT_TRUE(processGone(grandchild));
    // Reaped, not left a zombie.
    EXPECT_EQ(::waitpid(child, nullptr, WNOHANG), -1);
    // Closing again must be harmless, although the process id may no longer belong to this child.
    client->close();
}

TEST_F(CodexReadOnlyClientTest, closeEndsAChildThatLeftItsGroup)
{
    // Neither end of input, SIGTERM nor a signal to its old group reaches it.
    fake.write({{"ignoreEnd", true}, {"leaveGroup", true}});
    const auto client = start();
    const pid_t child = fake.starts().at(0)["pid"].get<pid_t>();

    const auto begin = std::chrono::steady_clock::now();
    client->close();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    EXPECT_LT(seconds, 6);
    // Only a signal sent to the child itself can have ended it, as it is no longer a member of the
    // group it started in.
    EXPECT_TRUE(processGone(child));
    // With WNOHANG, waitpid would return 0 for a running child and its id for a zombie. -1 means
    // that there is no such child left to wait for.
    EXPECT_EQ(::waitpid(child, nullptr, WNOHANG), -1);
}

TEST_F(CodexReadOnlyClientTest, closeEndsAGrandchildInASessionOfItsOwn)
{
    // The child ends instead of answering; its grandchild keeps the output open and ignores
    // SIGTERM.
    fake.write(Json::parse(R"({"sessionGrandchild": true,
        "answers": {"account/read": [{"exit": 0}]}})"));
    const auto client = start(1);
    pid_t grandchild = 0;
    for (const Json& record : fake.log())
        if (record.contains("grandchild"))
            grandchild = record["grandchild"].get<pid_t>();
    ASSERT_GT(grandchild, 0);
    // A timeout and not a disconnect: the grandchild holds the write end of the output open, so
    // the client sees no end of file when the child exits.
    expectFailure(Case::requestTimedOut, [&] { client->readOverview(false, true); });

    // By now the direct child has exited, and a session of its own puts the grandchild outside the
    // child's process group, so a signal to that group would miss it.
    client->close();
    EXPECT_TRUE(processGone(grandchild));
}

// The application killed outright never closes its client: a child that ignores the end of its
// input and SIGTERM must still go with it.
TEST_F(CodexReadOnlyClientTest, childGoesWhenTheApplicationIsKilled)
{
    fake.write({{"ignoreEnd", true}});
    // A helper process holds the client, because the test could not kill its own process and then
    // look at the outcome.
    ChildProcess::Options options;
    options.program = QString::fromStdString(binaryDirectory() + "/codex_client_holder");
    options.arguments = {QString::fromStdString(FakeCodexScript::executable())};
    options.environment = ChildProcess::currentEnvironment();
    options.pipeInput = false;
    ChildProcess holder(options);
    std::string line;
    char byte = 0;
    // Blocks until the helper reports a complete line. If the helper ends early, the loop stops at
    // the end of its output and the check below fails instead of hanging.
    while (::read(holder.output(), &byte, 1) == 1 && byte != '\n')
        line.push_back(byte);
    ASSERT_EQ(line, "ready");
    const pid_t child = fake.starts().at(0)["pid"].get<pid_t>();

    ::kill(holder.pid(), SIGKILL);
    // SIGKILL leaves the helper no chance to run any cleanup, so whatever ends its child has to
    // work without it.
    holder.reap();
    // An expectation and not an assertion, so that the kill below still removes a child that
    // survived.
    EXPECT_TRUE(processGone(child));
    ::kill(child, SIGKILL);
}

TEST_F(CodexReadOnlyClientTest, missingProgramFailsToLaunch)
{
    // The error comes out of the constructor, so a failed launch leaves no client object behind.
    expectFailure(Case::launchFailed,
                  [] { CodexReadOnlyClient(QStringLiteral("/nonexistent/codex"), 1, {}); });
}

TEST_F(CodexReadOnlyClientTest, noInstallationStartsNothing)
{
    const TemporaryDirectory home;
    // HOME and PATH belong to the whole process, so they are saved here and put back for later
    // tests.
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedPath = qgetenv("PATH");
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("PATH", home.path().c_str(), 1);
    bool probed = false;
    // Both variables point to an empty directory, so the search finds no program. The probe would
    // cancel if asked; getting notInstalled shows that the search is settled first.
    expectFailure(Case::notInstalled,
                  [&] { CodexReadOnlyClient(std::nullopt, 1, [&] { return probed = true; }); });
    ::setenv("HOME", savedHome.constData(), 1);
    ::setenv("PATH", savedPath.constData(), 1);
    EXPECT_FALSE(probed);
}

TEST_F(CodexReadOnlyClientTest, cancelledProbeStopsRequests)
{
    bool cancelled = false;
    // The probe reads the variable by reference, so the handshake goes through and the flag takes
    // effect only afterwards.
    const auto client = start(5, [&] { return cancelled; });
    cancelled = true;
    EXPECT_THROW(client->readOverview(true, true), Cancelled);
    EXPECT_THROW(client->drainIdleNotifications(), Cancelled);
    // A probe that is true from the outset stops the client while it is still being started.
    EXPECT_THROW(start(5, [] { return true; }), Cancelled);
}

TEST_F(CodexReadOnlyClientTest, drainDiscardsIdleLinesAndNoticesExit)
{
    // Sends an extra line right behind the handshake answer, with id 2, the very id that the
    // account request will use next.
    fake.write(Json::parse(R"({"answers": {"initialize": [
        {"after": ["{\"id\":2,\"result\":{\"account\":{\"type\":\"x\",\"email\":\"stale\"}}}"]}]}})"));
    const auto client = start();
    client->drainIdleNotifications();
    // The stale answer with id 2 was drained, so the real one is read.
    EXPECT_FALSE(client->readOverview(false, true).accountKey.has_value());

    fake.write({{"answers", {{"account/read", {{{"exit", 0}}}}}}});
    // A second client, started after the new script was written; the first one keeps its own
    // child.
    const auto ending = start();
    expectFailure(Case::disconnected, [&] { ending->readOverview(false, true); });
    // Draining must report an ended child and not pass it off as a quiet one.
    expectFailure(Case::disconnected, [&] { ending->drainIdleNotifications(); });
}

} // namespace
} // namespace ferrolune::test::codexReadOnlyClientTest
