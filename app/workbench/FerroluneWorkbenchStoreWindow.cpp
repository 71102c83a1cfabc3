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
    const auto stale = [this] { markStale(); };
    // Where the user is going is published at once, not with the next turn: the pages react to a
    // page change by leaving the utility page, so a utility page asked for after it must reach
    // them after it, not in the same state.
    const auto navigated = [this] {
        markStale();
        publish();
    };
    for (const auto signal : {&FerroluneStore::pageChanged, &FerroluneStore::utilityPageChanged,
                              &FerroluneStore::showSettingsChanged})
        connect(&m_store, signal, this, navigated);
    connect(&m_settings, &LuneAppSettings::featureRouteChanged, this, navigated);
    connect(&m_store, &FerroluneStore::toastChanged, this, stale);
    connect(m_store.conversationFiles(), &ConversationFiles::importStorageErrorChanged, this, stale);
    connect(m_store.sourceOpening(), &SourceOpening::sourceOpenErrorChanged, this, stale);
    for (const auto signal :
         {&CodexConnection::codexIsConnectedChanged, &CodexConnection::codexLastReadAtChanged,
          &CodexConnection::codexConnectionErrorChanged})
        connect(m_store.codexConnection(), signal, this, stale);
    connect(m_store.continuityRecords(), &ContinuityRecords::reminderInboxChanged, this, stale);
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
    const Publishing publishing(*this);
    m_store.setUtilityPage(page);
}

void FerroluneWorkbenchStore::setFeatureRoute(std::optional<LuneFeature> feature)
{
    const Publishing publishing(*this);
    m_settings.setFeatureRoute(feature);
}

void FerroluneWorkbenchStore::setShowSettings(bool show)
{
    const Publishing publishing(*this);
    m_store.setShowSettings(show);
}

void FerroluneWorkbenchStore::setSettingsDestination(LuneSettingsPage destination)
{
    const Publishing publishing(*this);
    m_settings.setSettingsDestination(destination);
}

void FerroluneWorkbenchStore::settingsSheetShown()
{
    const Publishing publishing(*this);
    m_settings.setSettingsSheetIsPresented(true);
}

void FerroluneWorkbenchStore::settingsSheetDismissed()
{
    const Publishing publishing(*this);
    m_settings.settingsSheetDismissed();
}

} // namespace ferrolune
