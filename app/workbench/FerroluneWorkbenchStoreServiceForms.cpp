// The connection forms of the dsh and OpenCode services: their state and their intents.
#include "app/store/FerroluneStore.h"
#include "app/workbench/FerroluneWorkbenchStore.h"

namespace ferrolune {

// Both controllers must exist. Unlike the hook controller they are not checked for null, and the
// state methods and intents below dereference them directly.
void FerroluneWorkbenchStore::followServiceForms()
{
    const auto stale = [this] { markStale(); };
    const StoreServices& services = m_store.services();
    connect(services.deepSeekHarnessServiceController.get(),
            &DeepSeekHarnessServiceControllerInterface::stateChanged, this, stale);
    connect(services.openCodeServerController.get(), &OpenCodeServerControllerInterface::publishedChanged,
            this, stale);
}

// Every field is read from the controller at each build, so no copy is kept here that could go out
// of date. A new field must be named at its declared place in the list, or it silently keeps its
// default.
WorkbenchHarnessState FerroluneWorkbenchStore::harnessState() const
{
    const DeepSeekHarnessServiceControllerInterface& harness =
        *m_store.services().deepSeekHarnessServiceController;
    return {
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

// Neither the address nor the password given to connectOpenCode() is part of this state, so the
// form cannot read them back from here.
WorkbenchOpenCodeState FerroluneWorkbenchStore::openCodeState() const
{
    const OpenCodeServerControllerInterface& openCode = *m_store.services().openCodeServerController;
    return {
        .enabled = openCode.enabled(),
        .version = openCode.version(),
        .versionVerified = openCode.versionVerified(),
        .error = openCode.error(),
    };
}

bool FerroluneWorkbenchStore::connectHarness(const QString& launchURL)
{
    const Publishing publishing(*this);
    // The controller's immediate answer goes back to the caller, while the lasting picture, such
    // as connected, needsNewURL and error, comes from harnessState().
    return m_store.services().deepSeekHarnessServiceController->connectLaunchURL(launchURL);
}

void FerroluneWorkbenchStore::readHarnessBalance()
{
    const Publishing publishing(*this);
    // The balance is not returned. The form follows the request through balanceRefreshing and then
    // finds balance or balanceError in the state.
    m_store.services().deepSeekHarnessServiceController->readBalance();
}

void FerroluneWorkbenchStore::restoreHarnessConnection()
{
    const Publishing publishing(*this);
    // This intent returns nothing, so a failed attempt has to be read from restoreFailed or error
    // in the state.
    m_store.services().deepSeekHarnessServiceController->restoreSavedConnection(true);
}

void FerroluneWorkbenchStore::rememberHarnessConnection()
{
    const Publishing publishing(*this);
    // The form learns how this went from credentialSaved, credentialBusy and credentialError.
    m_store.services().deepSeekHarnessServiceController->rememberConnection(true);
}

void FerroluneWorkbenchStore::forgetHarnessConnection()
{
    const Publishing publishing(*this);
    // Forgetting goes through the controller's disconnect() with true, so there is no separate
    // call that only forgets. forgetNeedsRetry in the state tells the form whether it has to be
    // tried again.
    m_store.services().deepSeekHarnessServiceController->disconnect(true);
}

// The three values are passed on as given, with no trimming or checking, so the controller has to
// deal with an empty or malformed address.
void FerroluneWorkbenchStore::connectOpenCode(const QString& address, OpenCodeServerProtocol protocol,
                                              const QString& password)
{
    const Publishing publishing(*this);
    m_store.services().openCodeServerController->connectTo(address, protocol, password);
}

void FerroluneWorkbenchStore::disconnectOpenCode()
{
    const Publishing publishing(*this);
    // No field is reset here; the next build takes enabled, version and error from the controller
    // as it then stands.
    m_store.services().openCodeServerController->disconnect();
}

} // namespace ferrolune
