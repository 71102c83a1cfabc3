#include "testsupport/relay/RelayRetry.h"

#include "hooksupport/AgentHookEventQueue.h"
#include "testsupport/TemporaryDirectory.h"

#include <QProcess>
#include <algorithm>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ferrolune::test {

namespace {

std::size_t records(const std::string& root)
{
    const auto names = directoryEntries(root + "/events");
    return static_cast<std::size_t>(std::count_if(
        names.begin(), names.end(), [](const std::string& name) { return name.ends_with(".json"); }));
}

std::uint64_t deadlineDrops(const std::string& root)
{
    AgentHookEventQueue(root).foldPendingDrops(1.0);
    const std::string counters = readFile(root + "/metrics/drops.json");
    return counters.empty() ? 0 : nlohmann::json::parse(counters).value("deadline", std::uint64_t{0});
}

} // namespace

void relayPastBusyDeadlines(const std::string& root, const std::function<void()>& relay)
{
    std::uint64_t deadlines = deadlineDrops(root);
    for (int attempt = 1; attempt <= 5; ++attempt) {
        const std::size_t recordsBefore = records(root);
        relay();
        const std::uint64_t deadlinesAfter = deadlineDrops(root);
        if (records(root) > recordsBefore || deadlinesAfter == deadlines)
            return;
        deadlines = deadlinesAfter;
    }
}

void relayCommandLine(const std::string& root, const std::string& line, const std::string& input)
{
    relayPastBusyDeadlines(root, [&] {
        QProcess shell;
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromStdString(line)});
        shell.write(input.data(), static_cast<qint64>(input.size()));
        shell.closeWriteChannel();
        ASSERT_TRUE(shell.waitForFinished(60000));
        EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    });
}

} // namespace ferrolune::test
