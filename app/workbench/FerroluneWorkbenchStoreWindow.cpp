// The workbench window's part of the adapter: navigation, notices, footer and settings sheet.
#include "app/design/LuneAppSettings.h"
#include "app/store/CodexConnection.h"
#include "app/store/ContinuityRecords.h"
#include "app/store/ConversationFiles.h"
#include "app/store/FerroluneStore.h"
#include "app/store/SourceOpening.h"
#include "app/workbench/FerroluneWorkbenchStore.h"
#include "core/localization/LuneL.h"

#include <QTimeZone>

namespace ferrolune {

using namespace Qt::StringLiterals;

void FerroluneWorkbenchStore::followWindowState()
{
    const auto announce = [this] { Q_EMIT changed(); };
    for (const auto signal : {&FerroluneStore::pageChanged, &FerroluneStore::utilityPageChanged,
                              &FerroluneStore::showSettingsChanged, &FerroluneStore::toastChanged})
        connect(&m_store, signal, this, announce);
    connect(&m_settings, &LuneAppSettings::featureRouteChanged, this, announce);
    connect(m_store.conversationFiles(), &ConversationFiles::importStorageErrorChanged, this, announce);
    connect(m_store.sourceOpening(), &SourceOpening::sourceOpenErrorChanged, this, announce);
    for (const auto signal :
         {&CodexConnection::codexIsConnectedChanged, &CodexConnection::codexLastReadAtChanged,
          &CodexConnection::codexConnectionErrorChanged})
        connect(m_store.codexConnection(), signal, this, announce);
    connect(m_store.continuityRecords(), &ContinuityRecords::reminderInboxChanged, this, announce);
}

WorkbenchPage FerroluneWorkbenchStore::page() const
{
    return m_store.page();
}

std::optional<WorkbenchUtilityPage> FerroluneWorkbenchStore::utilityPage() const
{
    return m_store.utilityPage();
}

void FerroluneWorkbenchStore::setUtilityPage(std::optional<WorkbenchUtilityPage> page)
{
    m_store.setUtilityPage(page);
}

std::optional<LuneFeature> FerroluneWorkbenchStore::featureRoute() const
{
    return m_settings.featureRoute();
}

void FerroluneWorkbenchStore::setFeatureRoute(std::optional<LuneFeature> feature)
{
    m_settings.setFeatureRoute(feature);
}

std::set<LuneFeature> FerroluneWorkbenchStore::enabledFeatures() const
{
    return m_settings.value().enabled;
}

double FerroluneWorkbenchStore::finishedRetention() const
{
    return m_settings.value().finishedRetention;
}

std::optional<QString> FerroluneWorkbenchStore::toast() const
{
    return m_store.toast();
}

std::optional<QString> FerroluneWorkbenchStore::importStorageError() const
{
    return m_store.conversationFiles()->importStorageError();
}

std::optional<QString> FerroluneWorkbenchStore::sourceOpenError() const
{
    return m_store.sourceOpening()->sourceOpenError();
}

std::optional<Instant> FerroluneWorkbenchStore::codexLastReadAt() const
{
    return m_store.codexConnection()->codexLastReadAt();
}

bool FerroluneWorkbenchStore::codexIsConnected() const
{
    return m_store.codexConnection()->codexIsConnected();
}

QString FerroluneWorkbenchStore::codexConnectionStatus() const
{
    return m_store.codexConnection()->codexConnectionStatus();
}

std::optional<QString> FerroluneWorkbenchStore::reminderStorageError() const
{
    if (!m_store.continuityRecords()->reminderInbox().storageError())
        return std::nullopt;
    return LuneL(u"提醒状态暂不可用"_s);
}

QStringList FerroluneWorkbenchStore::dueRecordIDs() const
{
    const ContinuityRecords& continuity = *m_store.continuityRecords();
    QStringList ids;
    for (const ContinuityRecord& record : continuity.reminderInbox().dueRecords(
             continuity.records(), continuity.preferences(), now(), QTimeZone::systemTimeZone()))
        ids.append(record.id);
    return ids;
}

bool FerroluneWorkbenchStore::showSettings() const
{
    return m_store.showSettings();
}

void FerroluneWorkbenchStore::setShowSettings(bool show)
{
    m_store.setShowSettings(show);
}

void FerroluneWorkbenchStore::setSettingsDestination(LuneSettingsPage destination)
{
    m_settings.setSettingsDestination(destination);
}

void FerroluneWorkbenchStore::settingsSheetShown()
{
    m_settings.setSettingsSheetIsPresented(true);
}

void FerroluneWorkbenchStore::settingsSheetDismissed()
{
    m_settings.settingsSheetDismissed();
}

} // namespace ferrolune
