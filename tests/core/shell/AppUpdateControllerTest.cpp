/*
 * Drives AppUpdateController without a real updater and checks what it shows, what it forwards and
 * which signals it sends. makeUpdater yields the controller together with its backend, whose
 * counters the tests read and whose switches they set. start has to come first: before it no check
 * is possible and a changed setting does not take hold. What the updater would report is then
 * played in by direct calls to the controller.
 */
#include "core/shell/AppUpdateController.h"

#include "testsupport/shell/FakeUpdaterBackend.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace ferrolune::appUpdateControllerTest {
namespace {

using namespace Qt::StringLiterals;
using Config = AppUpdateConfiguration;

using test::makeUpdater;

TEST(AppUpdateControllerTest, NullBackendIsDisabledWhateverTheKeys)
{
    // An empty map is one that AppUpdateConfiguration refuses, yet with the null backend the
    // result is a disabled configuration and no message.
    AppUpdateController controller(QVariantMap(), std::nullopt, std::make_unique<NullUpdaterBackend>());
    controller.start();
    EXPECT_FALSE(controller.isConfigured());
    EXPECT_FALSE(controller.errorMessage());
    ASSERT_TRUE(controller.configuration());
    EXPECT_EQ(controller.configuration()->mode(), Config::Mode::disabled);
    EXPECT_FALSE(controller.canCheck());
}

TEST(AppUpdateControllerTest, InvalidConfigurationKeepsItsMessageAndNeverStarts)
{
    auto f = makeUpdater(QVariantMap{{Config::versionKey, 2}});
    f.controller->start();
    EXPECT_FALSE(f.controller->isConfigured());
    EXPECT_EQ(f.controller->errorMessage(), AppUpdateController::invalidConfigurationMessage);
    EXPECT_EQ(f.backend->starts, 0);
}

TEST(AppUpdateControllerTest, StartsOnceWithoutSystemProfile)
{
    auto f = makeUpdater();
    EXPECT_FALSE(f.controller->canCheck());
    f.controller->start();
    // The second call must not reach the backend: the count below stays at 1.
    f.controller->start();
    EXPECT_EQ(f.backend->starts, 1);
    EXPECT_EQ(f.backend->sendsProfile, false);
    EXPECT_TRUE(f.controller->canCheck());
    EXPECT_EQ(f.controller->feedURLString(), Config::officialFeed);
}

TEST(AppUpdateControllerTest, FailedStartLeavesControlsDisabledWithMessage)
{
    auto f = makeUpdater();
    f.backend->startSucceeds = false;
    f.controller->start();
    // Being configured and being started are separate: the keys were accepted, only the backend
    // failed.
    EXPECT_TRUE(f.controller->isConfigured());
    EXPECT_FALSE(f.controller->canCheck());
    EXPECT_EQ(f.controller->errorMessage(), AppUpdateController::unavailableMessage);
    f.controller->checkForUpdates();
    EXPECT_EQ(f.backend->checks, 0);
}

TEST(AppUpdateControllerTest, ChecksOnlyWhenTheUpdaterCan)
{
    auto f = makeUpdater();
    f.controller->start();
    // Attached after start, so only signals caused by the steps below are counted.
    QSignalSpy activations(f.controller.get(), &AppUpdateController::activationRequested);
    f.backend->canCheck = false;
    // Setting the field sends nothing by itself, so the change is announced by hand.
    Q_EMIT f.backend->canCheckForUpdatesChanged(false);
    EXPECT_FALSE(f.controller->canCheck());
    f.controller->checkForUpdates();
    EXPECT_EQ(f.backend->checks, 0);
    EXPECT_EQ(activations.count(), 0);

    f.backend->canCheck = true;
    Q_EMIT f.backend->canCheckForUpdatesChanged(true);
    // Leaves a message behind so that the check below has something to clear.
    f.controller->updateAborted({AppUpdateController::urlErrorDomain, -1001});
    f.controller->checkForUpdates();
    EXPECT_EQ(f.backend->checks, 1);
    EXPECT_EQ(activations.count(), 1);
    EXPECT_FALSE(f.controller->errorMessage()) << "a new check clears the last problem";
}

TEST(AppUpdateControllerTest, AbortCodesDecideTheMessage)
{
    // Domain and code count together: -999 is silent as a URL error and shown as a framework
    // error, while 1001 is the other way round.
    const struct
    {
        QString domain;
        int code;
        bool shown;
    } cases[] = {
        {AppUpdateController::frameworkErrorDomain, 1001, false},
        {AppUpdateController::frameworkErrorDomain, 4007, false},
        {AppUpdateController::frameworkErrorDomain, 4008, false},
        {AppUpdateController::urlErrorDomain, -999, false},
        {AppUpdateController::urlErrorDomain, -1001, true},
        {AppUpdateController::urlErrorDomain, 1001, true},
        {AppUpdateController::frameworkErrorDomain, -999, true},
        {AppUpdateController::frameworkErrorDomain, 2001, true},
    };
    for (const auto& c : cases) {
        auto f = makeUpdater();
        f.controller->start();
        // Puts a message up first, so a silent code has to clear it and not merely add none.
        f.controller->updateAborted({AppUpdateController::urlErrorDomain, -1001});
        f.controller->updateAborted({c.domain, c.code});
        EXPECT_EQ(f.controller->errorMessage().has_value(), c.shown)
            << c.domain.toStdString() << ' ' << c.code;
        if (c.shown) {
            EXPECT_EQ(f.controller->errorMessage(), AppUpdateController::checkFailedMessage);
        }
    }
}

TEST(AppUpdateControllerTest, CycleFinishedClearsOnlyWithoutError)
{
    auto f = makeUpdater();
    f.controller->start();
    f.controller->updateAborted({AppUpdateController::urlErrorDomain, -1001});
    // An error at the end of the cycle keeps the earlier message; the later call without one
    // clears it.
    f.controller->updateCycleFinished(
        AppUpdateController::UpdateError{AppUpdateController::urlErrorDomain, -1});
    EXPECT_TRUE(f.controller->errorMessage());
    f.controller->updateCycleFinished(std::nullopt);
    EXPECT_FALSE(f.controller->errorMessage());
}

TEST(AppUpdateControllerTest, OnlyScheduledUpdatesAddOneReminder)
{
    auto f = makeUpdater();
    f.controller->start();
    QSignalSpy added(f.controller.get(), &AppUpdateController::reminderItemAdded);
    QSignalSpy removed(f.controller.get(), &AppUpdateController::reminderItemRemoved);

    // True brings no reminder; the two calls with false further down are the scheduled kind and
    // share a single one.
    f.controller->willShowUpdate(true);
    EXPECT_FALSE(f.controller->updateAvailable());
    EXPECT_EQ(added.count(), 0);

    f.controller->willShowUpdate(false);
    f.controller->willShowUpdate(false);
    EXPECT_TRUE(f.controller->updateAvailable());
    EXPECT_EQ(added.count(), 1);

    f.controller->userAttendedToUpdate();
    EXPECT_FALSE(f.controller->updateAvailable());
    EXPECT_EQ(removed.count(), 1);
    // The reminder is gone by now, so the end of the session must not announce a second removal.
    f.controller->willFinishUpdateSession();
    EXPECT_EQ(removed.count(), 1);
}

TEST(AppUpdateControllerTest, AutomaticChecksShowWhatTheUpdaterReadsBack)
{
    auto f = makeUpdater();
    f.controller->setAutomaticallyChecks(true);
    EXPECT_FALSE(f.controller->automaticallyChecks()) << "nothing runs before start";
    f.controller->start();
    f.controller->setAutomaticallyChecks(true);
    EXPECT_TRUE(f.controller->automaticallyChecks());
    // The value was true a moment ago, so false afterwards shows that the backend's answer counts
    // and not the request.
    f.backend->refusesAutomatic = true;
    f.controller->setAutomaticallyChecks(true);
    EXPECT_FALSE(f.controller->automaticallyChecks());
}

TEST(AppUpdateControllerTest, RelaunchWaitsForTheHook)
{
    auto f = makeUpdater();
    int relaunches = 0;
    // Without a hook nothing is postponed, and the callback is not run here either: the count is
    // still 0 further down.
    EXPECT_FALSE(f.controller->shouldPostponeRelaunch([&] { ++relaunches; }));

    // Keeps the callback beyond the hook's own call, so the test decides when the relaunch goes
    // ahead.
    std::function<void()> parked;
    f.controller->setPrepareForRelaunch([&](std::function<void()> relaunch) {
        parked = std::move(relaunch);
        return true;
    });
    EXPECT_TRUE(f.controller->shouldPostponeRelaunch([&] { ++relaunches; }));
    EXPECT_EQ(relaunches, 0);
    parked();
    EXPECT_EQ(relaunches, 1);
}

} // namespace
} // namespace ferrolune::appUpdateControllerTest
