/*
 * Checks that one call at termination reaches the notification coordinator, the views service and
 * a running quick action. configure creates the actions service, and stopForTermination has to
 * work both before and after it.
 */
#include "app/shell/LuneFeatureServices.h"

#include "OffscreenApplication.h"
#include "app/shell/NotificationCoordinatorInterface.h"
#include "testsupport/TemporaryDirectory.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace ferrolune::test::luneFeatureServicesTest {
namespace {

using namespace Qt::StringLiterals;

class StoppingCoordinator final : public NotificationCoordinatorInterface
{
public:
    explicit StoppingCoordinator(int& stops) : m_stops(stops) {}
    void start(Snapshot, OpenHandler) override {}
    void reconcile() override {}
    void stop() override { ++m_stops; }

private:
    int& m_stops;
};

TEST(LuneFeatureServicesTest, TerminationStopsEveryService)
{
    ensureOffscreenApplication();
    const TemporaryDirectory data;
    int stops = 0;
    LuneFeatureServices services(
        [&](const QString&) { return std::make_unique<StoppingCoordinator>(stops); },
        std::make_unique<LunePopoutWindows>([] { return true; },
                                            [](const AgentSession&) { return new QQuickWindow; }));
    EXPECT_EQ(services.actions(), nullptr);
    // Nothing is configured yet, so this call must not count as a stop: the total below is still
    // 1.
    services.stopForTermination();
    services.configure(QString::fromStdString(data.path()));
    LuneQuickActionsService* actions = services.actions();
    ASSERT_NE(actions, nullptr);
    ASSERT_NE(services.views(), nullptr);

    // The shell ignores SIGTERM and sleep inherits that, so it takes SIGKILL to end this action
    // before its 100 seconds are over.
    const LuneQuickAction stubborn{QUuid::createUuid(), u"n"_s, u"trap '' TERM; sleep 100"_s, u"/tmp"_s, {}};
    ASSERT_TRUE(actions->save(stubborn));
    actions->run(stubborn);
    ASSERT_TRUE(actions->running(stubborn.id));
    services.stopForTermination();
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(services.views()->status(), u"已取消后续打开。已经交给终端的窗口请在终端中关闭。"_s);
    QSignalSpy changed(actions, &LuneQuickActionsService::changed);
    // At most 600 waits of 100 ms, or 60 s, so the loop gives up before sleep 100 could end by
    // itself.
    for (int round = 0; round < 600 && actions->running(stubborn.id); ++round)
        changed.wait(100);
    // 137 is 128 plus 9, the shell's way to report death by SIGKILL.
    EXPECT_EQ(actions->runOf(stubborn.id)->exitCode(), 137) << "killed at once, not after a grace period";
}

} // namespace
} // namespace ferrolune::test::luneFeatureServicesTest
