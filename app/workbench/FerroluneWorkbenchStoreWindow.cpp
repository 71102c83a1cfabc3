// The workbench window's part of the adapter: navigation, notices, footer and settings sheet.
#include "app/design/LuneAppSettings.h"
#include "app/store/CodexConnection.h"
#include "app/store/ContinuityRecords.h"
#include "app/store/ConversationFiles.h"
#include "app/store/FerroluneStore.h"
#include "app/store/SourceOpening.h"
#include "app/workbench/FerroluneWorkbenchStore.h"
#include "core/localization/LuneL.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

void FerroluneWorkbenchStore::followWindowState()
{
    const auto update = [this] { this->update(); };
    for (const auto signal : {&FerroluneStore::pageChanged, &FerroluneStore::utilityPageChanged,
                              &FerroluneStore::showSettingsChanged, &FerroluneStore::toastChanged})
        connect(&m_store, signal, this, update);
    connect(&m_settings, &LuneAppSettings::featureRouteChanged, this, update);
    connect(m_store.conversationFiles(), &ConversationFiles::importStorageErrorChanged, this, update);
    connect(m_store.sourceOpening(), &SourceOpening::sourceOpenErrorChanged, this, update);
    for (const auto signal :
         {&CodexConnection::codexIsConnectedChanged, &CodexConnection::codexLastReadAtChanged,
          &CodexConnection::codexConnectionErrorChanged})
        connect(m_store.codexConnection(), signal, this, update);
    connect(m_store.continuityRecords(), &ContinuityRecords::reminderInboxChanged, this, update);
}

WorkbenchWindowState FerroluneWorkbenchStore::windowState() const
{
    const ContinuityRecords& continuity = *m_store.continuityRecords();
    const CodexConnection& codex = *m_store.codexConnection();
    WorkbenchWindowState window{
        .page = m_store.page(),
        .utilityPage = m_store.utilityPage(),
        .featureRoute = m_settings.featureRoute(),
        .toast = m_store.toast(),
        .importStorageError = m_store.conversationFiles()->importStorageError(),
        .sourceOpenError = m_store.sourceOpening()->sourceOpenError(),
        .codexLastReadAt = codex.codexLastReadAt(),
        .codexIsConnected = codex.codexIsConnected(),
        .codexConnectionStatus = codex.codexConnectionStatus(),
        .reminderStorageError = std::nullopt,
        .dueRecordIDs = {},
        .showSettings = m_store.showSettings(),
    };
    if (continuity.reminderInbox().storageError()) {
        window.reminderStorageError = LuneL(u"提醒状态暂不可用"_s);
        return window;
    }
    // The records of the shown mode only: the footer's click opens what it counts.
    for (const ContinuityRecord& record : continuity.dueRecords())
        window.dueRecordIDs.append(record.id);
    return window;
}

void FerroluneWorkbenchStore::setUtilityPage(std::optional<WorkbenchUtilityPage> page)
{
    m_store.setUtilityPage(page);
}

void FerroluneWorkbenchStore::setFeatureRoute(std::optional<LuneFeature> feature)
{
    m_settings.setFeatureRoute(feature);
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
