#include "app/workbench/WorkbenchWindowPart.h"

#include "app/design/LuneAppSettings.h"
#include "app/store/CodexConnection.h"
#include "app/store/ContinuityRecords.h"
#include "app/store/ConversationFiles.h"
#include "app/store/FerroluneStore.h"
#include "app/store/SourceOpening.h"
#include "core/localization/LuneL.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

WorkbenchWindowPart::WorkbenchWindowPart(const Inputs& inputs) : WorkbenchPart(inputs)
{
    // Where the user is going is published at once, not with the next turn: the pages react to a
    // page change by leaving the utility page, so a utility page asked for after it must reach
    // them after it, not in the same state.
    const auto navigated = [&turn = inputs.turn] {
        turn.markStale();
        turn.publish();
    };
    for (const auto signal : {&FerroluneStore::pageChanged, &FerroluneStore::utilityPageChanged,
                              &FerroluneStore::usageTabChanged, &FerroluneStore::showSettingsChanged})
        QObject::connect(&store(), signal, &inputs.context, navigated);
    QObject::connect(&settings(), &LuneAppSettings::featureRouteChanged, &inputs.context, navigated);
}

void WorkbenchWindowPart::build(WorkbenchState& state) const
{
    const ContinuityRecords& continuity = *store().continuityRecords();
    const CodexConnection& codex = *store().codexConnection();
    WorkbenchWindowState& window = state.window;
    window = {
        .page = store().page(),
        .utilityPage = store().utilityPage(),
        .featureRoute = settings().featureRoute(),
        .toast = store().toast(),
        .importStorageError = store().conversationFiles()->importStorageError(),
        .demoSwitchError = store().conversationFiles()->demoSwitchError(),
        .sourceOpenError = store().sourceOpening()->sourceOpenError(),
        .codexLastReadAt = codex.codexLastReadAt(),
        .codexIsConnected = codex.codexIsConnected(),
        .codexConnectionStatus = codex.codexConnectionStatus(),
        .reminderStorageError = std::nullopt,
        .dueRecordIDs = {},
        .showSettings = store().showSettings(),
    };
    if (continuity.reminderInbox().storageError()) {
        window.reminderStorageError = LuneL(u"提醒状态暂不可用"_s);
        return;
    }
    // The records of the shown mode only: the footer's click opens what it counts.
    for (const ContinuityRecord& record : continuity.dueRecords())
        window.dueRecordIDs.append(record.id);
}

void WorkbenchWindowPart::refresh()
{
    const Publishing publishing(turn());
    turn().markStale();
}

void WorkbenchWindowPart::showPage(WorkbenchPage page)
{
    const Publishing publishing(turn());
    store().showPage(page);
}

void WorkbenchWindowPart::setUtilityPage(std::optional<WorkbenchUtilityPage> page)
{
    const Publishing publishing(turn());
    store().setUtilityPage(page);
}

void WorkbenchWindowPart::settingsSheetShown()
{
    const Publishing publishing(turn());
    settings().setSettingsSheetIsPresented(true);
}

void WorkbenchWindowPart::settingsSheetDismissed()
{
    const Publishing publishing(turn());
    settings().settingsSheetDismissed();
}

} // namespace ferrolune
