/*
 * Checks the lifetime of pop-out windows and of the services that hold them. Each session id gets
 * one window from a factory; closing that window keeps it for the next open, while closeAll
 * destroys it, and a switch that reads false blocks new ones. The counts of factory calls show
 * whether a window or coordinator was made again or reused.
 */
#include "OffscreenApplication.h"
#include "app/shell/LuneFeatureServices.h"
#include "app/shell/NotificationCoordinatorInterface.h"
#include "core/model/AgentSession.h"

#include <gtest/gtest.h>

namespace ferrolune::test::lunePopoutWindowsTest {
namespace {

using namespace Qt::StringLiterals;

AgentSession session(const QString& id)
{
    AgentSession result;
    result.id = id;
    result.title = u"title "_s + id;
    return result;
}

// The callbacks capture this, so a Popouts must stay where it was built. The switch and the
// counter come before windows and are ready when it is made.
struct Popouts
{
    bool enabled = true;
    int made = 0;
    LunePopoutWindows windows{[this] { return enabled; },
                              [this](const AgentSession&) {
                                  ++made;
                                  return new QQuickWindow;
                              }};
};

class LunePopoutWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override { ensureOffscreenApplication(); }
};

TEST_F(LunePopoutWindowsTest, OneWindowPerSessionKeptAcrossClose)
{
    Popouts p;
    p.windows.open(session(u"a"_s));
    QQuickWindow* first = p.windows.window(u"a"_s);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->title(), u"title a"_s);
    EXPECT_EQ(first->size(), LunePopoutWindows::defaultSize);
    EXPECT_EQ(first->minimumSize(), LunePopoutWindows::minimumSize);

    first->close();
    auto renamed = session(u"a"_s);
    renamed.title = u"new"_s;
    p.windows.open(renamed);
    EXPECT_EQ(p.windows.window(u"a"_s), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->title(), u"title a"_s) << "the title stays until the window is made again";
    p.windows.open(session(u"b"_s));
    // One window for a, reused after its close, and one for b.
    EXPECT_EQ(p.made, 2);
}

TEST_F(LunePopoutWindowsTest, FeatureOffClosesAllAndOpensNothing)
{
    Popouts p;
    p.windows.open(session(u"a"_s));
    // closeAll deletes the window, so a guarded pointer is used: it turns null, where a plain one
    // would dangle.
    QPointer<QQuickWindow> first = p.windows.window(u"a"_s);
    p.enabled = false;
    p.windows.closeAll();
    EXPECT_TRUE(first.isNull());
    p.windows.open(session(u"a"_s));
    EXPECT_EQ(p.windows.count(), 0);
    p.enabled = true;
    p.windows.open(session(u"a"_s));
    // The open while switched off made nothing: one window before closeAll and one after switching
    // on again.
    EXPECT_EQ(p.made, 2);
}

class CountingCoordinator final : public NotificationCoordinatorInterface
{
public:
    void start(Snapshot, OpenHandler) override {}
    void reconcile() override {}
    void stop() override {}
};

TEST_F(LunePopoutWindowsTest, ServicesAreMadeOnce)
{
    int made = 0;
    LuneFeatureServices services(
        [&](const QString&) {
            ++made;
            return std::make_unique<CountingCoordinator>();
        },
        std::make_unique<LunePopoutWindows>([] { return true; },
                                            [](const AgentSession&) { return new QQuickWindow; }));
    EXPECT_EQ(services.notifications(), nullptr);
    services.configure(u"/one"_s);
    NotificationCoordinatorInterface* first = services.notifications();
    // A second configure, even with another directory, must leave the existing coordinator in
    // place.
    services.configure(u"/two"_s);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(services.notifications(), first);

    services.popouts().open(session(u"a"_s));
    services.closeAllPopouts();
    EXPECT_EQ(services.popouts().count(), 0);
}

} // namespace
} // namespace ferrolune::test::lunePopoutWindowsTest
