/*
 * Gives the store a real history controller whose source cannot be read, and checks that the error
 * can be read from the controller and that the store signals a change. The controller is put among
 * the services before `build`, and the read is awaited through the event loop.
 */
#include "app/store/FerroluneStore.h"
#include "app/usage/CodexUsageHistoryController.h"
#include "core/localization/LuneL.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/store/StoreOverFakes.h"

#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

namespace ferrolune::test::tokenHistoryErrorTest {
namespace {

using namespace std::chrono_literals;

// A Codex home that is a link cannot be read: the store announces the controller's change and
// hands its message to whoever shows it.
TEST(TokenHistoryError, AnUnreadableHistoryIsAnnouncedWithItsMessage)
{
    TemporaryDirectory directory;
    std::filesystem::create_directories(directory.file("real"));
    std::filesystem::create_directory_symlink(directory.file("real"), directory.file("linked"));
    std::filesystem::create_directories(directory.file("data"));
    StoreOverFakes fakes(QString::fromStdString(directory.file("data")));
    fakes.settings.configuration.localTokenHistory = true;
    // The current time and the UTC calendar are fixed, so the outcome does not depend on the
    // machine's clock or time zone.
    fakes.services().codexUsageHistoryController = std::make_unique<CodexUsageHistoryController>(
        std::make_shared<CodexUsageHistoryReader>(QString::fromStdString(directory.file("linked")),
                                                  QString()),
        CodexUsageHistoryController::Pauses{1000ms, 60000ms, 60000ms}, [] { return Instant(800000000); },
        [] { return Calendar(QTimeZone::utc()); });
    FerroluneStore& store = fakes.build();
    const CodexUsageHistoryControllerInterface& history = *store.services().codexUsageHistoryController;
    // No error exists right after `build`, so the one found later belongs to what the connection
    // and the rebuild set off.
    ASSERT_FALSE(history.error());

    // Created after `build`, so signals sent during construction are not counted.
    QSignalSpy announced(&store, &FerroluneStore::derivedStateChanged);
    store.codexConnection()->setCodexIsConnected(true);
    store.sessionSources()->rebuildUsage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return history.error().has_value(); }, 10000));
    EXPECT_EQ(*history.error(), LuneL(QStringLiteral("Codex 本机用量记录暂时无法读取，请稍后刷新。")));
    EXPECT_FALSE(history.snapshot());
    EXPECT_GT(announced.count(), 0);
}

} // namespace
} // namespace ferrolune::test::tokenHistoryErrorTest
