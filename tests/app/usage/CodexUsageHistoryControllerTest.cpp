/*
 * Runs the Codex usage history controller over homes built in a temporary directory, with a fixed
 * time, a UTC calendar and pauses chosen by the fixture. configure(true) starts a loop of passes
 * that makes progress while a signal spy waits. After a pass the tests look at the snapshot, the
 * error, the bytes left and the pause before the next pass.
 */
#include "app/usage/CodexUsageHistoryController.h"

#include "core/json/InternetDateTime.h"
#include "core/localization/LuneL.h"
#include "testsupport/TemporaryDirectory.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <filesystem>
#include <gtest/gtest.h>

namespace ferrolune::codexUsageHistoryControllerTest {
namespace {

using namespace std::chrono_literals;

// A fixed time keeps the results independent of the day the tests run. The large rollout file
// below lies in the directory of this same date.
const Instant now = *InternetDateTime::parse(std::string_view("2026-03-10T12:00:00Z"));

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    // Static because QCoreApplication refers to them for as long as it lives.
    static int argc = 1;
    static char name[] = "usage_tests";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

class ControllerTest : public ::testing::Test
{
protected:
    ControllerTest() { ensureApplication(); }

    std::unique_ptr<CodexUsageHistoryController> controller(const std::string& home)
    {
        // The pauses are copied from the members at this point, so a test that wants another value
        // must set it before calling controller().
        auto reader = std::make_shared<CodexUsageHistoryReader>(QString::fromStdString(home), QString());
        return std::make_unique<CodexUsageHistoryController>(
            reader, CodexUsageHistoryController::Pauses{m_scanning, m_idle, m_failure}, [] { return now; },
            [] { return Calendar(QTimeZone::utc()); });
    }

    // A home whose walk needs more than one pass.
    std::string busyHome()
    {
        const std::string home = m_root.file("busy");
        std::filesystem::create_directories(home + "/sessions");
        // Empty files are enough: it is the number of entries that stretches the walk, not the
        // bytes in them.
        for (int index = 0; index < 600; ++index)
            test::writeFile(home + "/sessions/note-" + std::to_string(index), "");
        return home;
    }

    test::TemporaryDirectory m_root;
    // The three values differ so that pendingPause() tells which one was chosen. The first two are
    // also far longer than the 200 ms in which the pacing test expects no second pass.
    std::chrono::milliseconds m_scanning = 1000ms;
    std::chrono::milliseconds m_idle = 60000ms;
    std::chrono::milliseconds m_failure = 59000ms;
};

TEST_F(ControllerTest, runsOneLoopAndPacesItByTheResult)
{
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy);
        // The directory "empty" is never created: a missing home gives a snapshot and no error.
        auto history = controller(busy ? busyHome() : m_root.file("empty"));
        QSignalSpy finished(history.get(), &CodexUsageHistoryController::passFinished);
        // The second configure(true) and the refresh come before the event loop has run, and must
        // join the loop already started rather than add passes.
        history->configure(true);
        history->configure(true);
        history->refresh(false);
        ASSERT_TRUE(finished.wait(5000));
        EXPECT_FALSE(finished.wait(200)); // one loop: nothing else ran
        ASSERT_TRUE(history->snapshot());
        EXPECT_EQ(history->snapshot()->isScanning, busy);
        EXPECT_EQ(history->pendingPause(), busy ? m_scanning : m_idle);
        EXPECT_FALSE(history->error());
    }
}

TEST_F(ControllerTest, switchingOffClearsWithoutSignallingAndDropsLateResults)
{
    auto history = controller(m_root.file("empty"));
    QSignalSpy changed(history.get(), &CodexUsageHistoryControllerInterface::changed);
    history->configure(true);
    ASSERT_TRUE(changed.wait(5000));
    history->configure(false);
    EXPECT_FALSE(history->snapshot());
    EXPECT_FALSE(history->pendingPause());
    // Still the one signal from the first pass: switching off empties the snapshot silently, so a
    // caller has to look for itself.
    EXPECT_EQ(changed.count(), 1);

    // A pass started and abandoned at once publishes nothing; only the new loop's does.
    history->configure(true);
    history->configure(false);
    history->configure(true);
    ASSERT_TRUE(changed.wait(5000));
    // Leaves the abandoned pass 300 ms to report. The total of 2 is one signal from the first loop
    // and one from the last.
    EXPECT_FALSE(changed.wait(300));
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(ControllerTest, tellsTheBytesLeftToReadUntilSwitchedOff)
{
    const std::string home = m_root.file("large");
    std::filesystem::create_directories(home + "/sessions/2026/03/10");
    std::string content = R"({"type":"session_meta","payload":{"id":"0199a000-0000-7000-8000-00000000000a"}})"
                          "\n";
    // The file has to be larger than one chunk, or the first pass would leave nothing to count.
    while (content.size() < 3 * 1'048'576)
        content += R"({"type":"response_item","payload":{"text":"some words of a long answer"}})"
                   "\n";
    test::writeFile(home + "/sessions/2026/03/10/rollout-0199a000-0000-7000-8000-00000000000a.jsonl",
                    content);
    auto history = controller(home);
    QSignalSpy finished(history.get(), &CodexUsageHistoryController::passFinished);
    history->configure(true);
    ASSERT_TRUE(finished.wait(5000));
    ASSERT_TRUE(history->snapshot());
    EXPECT_TRUE(history->snapshot()->isScanning);
    // The first pass read the last chunk backwards; what lies before it is left.
    EXPECT_EQ(history->bytesLeft(),
              static_cast<std::int64_t>(content.size()) - CodexUsageHistoryController::passBudget().chunk);
    // Switching off resets the count although most of the file was never read.
    history->configure(false);
    EXPECT_EQ(history->bytesLeft(), 0);
}

TEST_F(ControllerTest, showsTheMessageWhenTheHomeIsALinkAndRetries)
{
    std::filesystem::create_directories(m_root.file("real"));
    std::filesystem::create_directory_symlink(m_root.file("real"), m_root.file("linked"));
    // Short enough for the retries to fall within the waits below, and set before controller()
    // copies it.
    m_failure = 100ms;
    auto history = controller(m_root.file("linked"));
    QSignalSpy finished(history.get(), &CodexUsageHistoryController::passFinished);
    history->configure(true);
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_FALSE(history->snapshot());
    ASSERT_TRUE(history->error());
    EXPECT_EQ(*history->error(), LuneL(QStringLiteral("Codex 本机用量记录暂时无法读取，请稍后刷新。")));
    EXPECT_EQ(history->pendingPause(), m_failure);
    ASSERT_TRUE(finished.wait(5000)); // retried after the pause

    // Removes the link, not its target, and puts a real directory at the same path. The loop is
    // still running, so its next successful pass fills the snapshot and clears the error without a
    // new configure().
    std::filesystem::remove(m_root.file("linked"));
    std::filesystem::create_directories(m_root.file("linked"));
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_TRUE(history->snapshot());
    EXPECT_FALSE(history->error());
}

} // namespace
} // namespace ferrolune::codexUsageHistoryControllerTest
