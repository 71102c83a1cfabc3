/*
 * Carries out the intents that several pages share by passing each to the store, the settings or a
 * service the store holds. The methods that change something hold a Publishing on the shared turn
 * until they return, so a change made in several steps stays under one Publishing. The clipboard,
 * the URL opener and the pop-out opener may each be absent, and are tested before use.
 */
#include "app/workbench/WorkbenchPart.h"

#include "app/design/LuneAppSettings.h"
#include "app/store/FerroluneStore.h"
#include "app/store/LocalAgentConnections.h"
#include "app/store/StoreServices.h"
#include "app/store/UrlOpenerInterface.h"

namespace ferrolune {

void WorkbenchPart::showConnectionsPage() const
{
    // A utility page outranks a feature route in WorkbenchRoutes::area(), so the route is cleared
    // too; left set, it could take over again once the utility page is gone.
    const Publishing publishing(turn());
    settings().setFeatureRoute(std::nullopt);
    store().setUtilityPage(WorkbenchUtilityPage::connections);
}

void WorkbenchPart::openSessionWithID(const QString& sessionID) const
{
    const Publishing publishing(turn());
    store().sourceOpening()->openSession(sessionID);
}

void WorkbenchPart::openRecordWithID(const QString& recordID) const
{
    const Publishing publishing(turn());
    store().continuityRecords()->openRecord(recordID);
}

void WorkbenchPart::openSourceOf(const AgentSession& session) const
{
    const Publishing publishing(turn());
    store().sourceOpening()->openSourceAgent(session);
}

void WorkbenchPart::openPopoutOf(const AgentSession& session) const
{
    const Publishing publishing(turn());
    if (m_inputs.popoutOpener)
        m_inputs.popoutOpener(session);
}

void WorkbenchPart::routeToFeature(std::optional<LuneFeature> feature) const
{
    const Publishing publishing(turn());
    settings().setFeatureRoute(feature);
}

void WorkbenchPart::showSettingsSheet(bool show) const
{
    const Publishing publishing(turn());
    store().setShowSettings(show);
}

void WorkbenchPart::goToSettings(LuneSettingsPage destination) const
{
    const Publishing publishing(turn());
    settings().setSettingsDestination(destination);
}

QCoro::Task<std::optional<QString>> WorkbenchPart::openAddress(const QUrl& url) const
{
    // Without an opener the caller still gets a task to await, carrying a text it can show like a
    // refusal.
    if (!store().services().urlOpener)
        return UrlOpenerInterface::answered(UrlOpenerInterface::unavailableText());
    return store().services().urlOpener->open(url);
}

void WorkbenchPart::copyToClipboard(const QString& text) const
{
    const Publishing publishing(turn());
    if (store().services().clipboard)
        store().services().clipboard->setText(text);
}

void WorkbenchPart::connectAgent(const AgentProvider& provider) const
{
    const Publishing publishing(turn());
    store().localAgentConnections()->connectLocalAgent(provider);
}

QCoro::Task<std::optional<QString>> WorkbenchPart::openAgent(const AgentProvider& provider) const
{
    // This is a plain function rather than a coroutine: the Publishing ends when the task is
    // handed back, even if the task has not finished.
    const Publishing publishing(turn());
    return store().sourceOpening()->openLocalAgent(provider);
}

} // namespace ferrolune
