/*
 * Copies the harness controller's current values into the page state and passes the form's intents
 * on to that controller. Nothing is cached here, so a build shows what the controller reports at
 * that moment. Each intent opens a Publishing scope on the turn before it calls the controller.
 */
#include "app/workbench/WorkbenchHarnessPart.h"

#include "app/store/FerroluneStore.h"

namespace ferrolune {

void WorkbenchHarnessPart::build(WorkbenchState& state) const
{
    // The controller is dereferenced without a check, so the services must hold one before a build
    // or an intent runs.
    const DeepSeekHarnessServiceControllerInterface& harness =
        *store().services().deepSeekHarnessServiceController;
    state.page<HarnessIntents>() = {
        .enabled = harness.enabled(),
        .connected = harness.connected(),
        .statusReadLimited = harness.statusReadLimited(),
        .needsNewURL = harness.needsNewURL(),
        .error = harness.error(),
        .balanceRefreshing = harness.balanceRefreshing(),
        .balanceError = harness.balanceError(),
        .balance = harness.balance(),
        .credentialSaved = harness.credentialSaved(),
        .credentialBusy = harness.credentialBusy(),
        .credentialError = harness.credentialError(),
        .restoreFailed = harness.restoreFailed(),
        .forgetNeedsRetry = harness.forgetNeedsRetry(),
    };
}

bool WorkbenchHarnessPart::connectHarness(const QString& launchURL)
{
    // The scope needs its name: an unnamed temporary would end before the next line. The returned
    // result is computed while the scope is still open.
    const Publishing publishing(turn());
    return store().services().deepSeekHarnessServiceController->connectLaunchURL(launchURL);
}

void WorkbenchHarnessPart::readHarnessBalance()
{
    const Publishing publishing(turn());
    store().services().deepSeekHarnessServiceController->readBalance();
}

void WorkbenchHarnessPart::restoreHarnessConnection()
{
    const Publishing publishing(turn());
    store().services().deepSeekHarnessServiceController->restoreSavedConnection(true);
}

void WorkbenchHarnessPart::rememberHarnessConnection()
{
    const Publishing publishing(turn());
    store().services().deepSeekHarnessServiceController->rememberConnection(true);
}

void WorkbenchHarnessPart::forgetHarnessConnection()
{
    const Publishing publishing(turn());
    store().services().deepSeekHarnessServiceController->disconnect(true);
}

} // namespace ferrolune
