#pragma once

#include "app/design/LuneSettingsPage.h"
#include "app/workbench/WorkbenchState.h"
#include "core/continuity/ReminderOccurrence.h"
#include "core/conversations/ImportedConversationBatch.h"
#include "core/model/ConversationImportFormat.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace ferrolune {

// The central store and settings as the workbench's pages see them: one state published per
// change and one operation per user intent. One adapter serves the application, a fake serves
// the tests.
class WorkbenchStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The workbench is handed its store.")

public:
    explicit WorkbenchStore(QObject* parent = nullptr) : QObject(parent) {}
    Q_DISABLE_COPY_MOVE(WorkbenchStore)

    // The state last published; stateChanged follows every change of it.
    virtual const WorkbenchState& state() const = 0;
    // The clock relative times are drawn against. Not part of the state: time passing publishes
    // nothing.
    virtual Instant now() const = 0;

    // A page shows the detail of `sessionID` until it unwatches it: the state carries its facts
    // meanwhile. Calls nest.
    virtual void watchSession(const QString& sessionID) = 0;
    virtual void unwatchSession(const QString& sessionID) = 0;

    // Operations, one per user intent.
    // Reads again what changes with time alone (reminders falling due) and publishes it.
    virtual void refresh() = 0;
    virtual void setSearch(const QString& search) = 0;
    virtual void setSessionFilter(const QString& filter) = 0;
    virtual void setSelectedSessionID(const std::optional<QString>& id) = 0;
    virtual void openSourceAgent(const AgentSession& session) = 0;
    virtual void copySourceTitle(const AgentSession& session) = 0;
    virtual void openRecord(const QString& recordID) = 0;
    virtual void saveForLater(const AgentSession& session) = 0;
    virtual void loadCodexHistory(const QString& sessionID) = 0;
    virtual void openPopout(const AgentSession& session) = 0;
    // Clears the feature route, then shows the connections page.
    virtual void showConnections() = 0;
    virtual void openSession(const QString& sessionID) = 0;
    virtual void showPage(WorkbenchPage page) = 0;
    // The desktop's handler for a file or web address; false when none took it.
    virtual bool openUrl(const QUrl& url) = 0;
    virtual void copyText(const QString& text) = 0;
    virtual void setUtilityPage(std::optional<WorkbenchUtilityPage> page) = 0;
    virtual void setFeatureRoute(std::optional<LuneFeature> feature) = 0;
    virtual void setShowSettings(bool show) = 0;
    virtual void setSettingsDestination(LuneSettingsPage destination) = 0;
    virtual void settingsSheetShown() = 0;
    // The sheet closed, by the user or by a program: a parked relaunch runs, else a quit request.
    virtual void settingsSheetDismissed() = 0;
    // The settings window: checks Codex, then WorkBuddy, inspecting their installations now;
    // saves the reminder preferences beside the current records (refused while storage fails).
    virtual void runDiagnostics() = 0;
    virtual void persistPreferences(const UserPreferences& preferences) = 0;

    // Official hook connections: each starts the controller's operation and does not wait for it.
    virtual void previewHooks(AgentHookProvider provider, bool enableQuota, bool removing) = 0;
    virtual void cancelHookPreview() = 0;
    virtual void applyHookPlan(bool backupConsent) = 0;
    virtual void pauseHooks(AgentHookProvider provider) = 0;
    // An id of one of the quota samples, or none to clear the choice.
    virtual void selectQuota(const std::optional<QString>& id) = 0;
    // Opens the folder that holds the last private backup.
    virtual void openHookBackupFolder() = 0;
    // The connections page and the getting-started guide.
    virtual void scanAgentInstallations() = 0;
    virtual void connectLocalAgent(const AgentProvider& provider) = 0;
    virtual void refreshLocalAgent(const AgentProvider& provider) = 0;
    virtual void disconnectLocalAgent(const AgentProvider& provider) = 0;
    virtual void openLocalAgent(const AgentProvider& provider) = 0;
    virtual void copyAgentConnectionCheck() = 0;
    virtual void recoverCodexRuntime() = 0;
    // Whether the workspace now shows what was asked; false when the store kept the old mode.
    virtual bool setShowingDemoData(bool showing) = 0;
    // Switches the sessions feature back on: source observation resumes.
    virtual void enableSessionsFeature() = 0;
    // Hands a chosen log file, by its file URL ("file:///…"), to the followed conversation
    // file's connection.
    virtual void selectConversationFile(const QString& url, ConversationImportFormat format) = 0;
    // Saves a reviewed batch and shows it; the failure text, nothing once saved.
    virtual std::optional<QString> importConversations(const ImportedConversationBatch& batch) = 0;
    // The page went away: the running file operation and an unconfirmed preview are dropped.
    virtual void leaveConnections() = 0;
    // Remembers that the guide was finished, leaves it and shows the sessions when they are on.
    virtual void finishGettingStarted() = 0;
    // Opens the Doubao Work application; `done` is told whether it opened.
    virtual void openDoubaoWork(bool installed, std::function<void(bool)> done) = 0;

    // The usage page.
    // Shown: a Codex read when one is due, then every account not read within the last minute.
    virtual void usagePageShown() = 0;
    virtual void refreshCodex(bool force) = 0;
    virtual void refreshAccountUsage(const AgentProvider& provider) = 0;
    // Saves the setting, then rebuilds the usage list, which switches the token history to match.
    virtual void setLocalTokenHistory(bool enabled) = 0;

    // The continuity page. updateRecord replaces the record of the same id and mode and says
    // whether it was saved.
    virtual void setContinuityFilter(const QString& filter) = 0;
    virtual void setSelectedRecordID(const std::optional<QString>& id) = 0;
    virtual bool updateRecord(const ContinuityRecord& record) = 0;
    virtual void setRecordState(const ContinuityRecord& record, ContinuityRecord::State state) = 0;
    virtual void acknowledgeReminder(const QString& recordID, const ReminderOccurrence& expected) = 0;
    virtual void restoreReminder(const QString& recordID, const ReminderOccurrence& expected) = 0;
    virtual void reloadReminderInbox() = 0;
    virtual void setSelectedIdleProjectID(const std::optional<QString>& id) = 0;
    virtual void resumeIdleProject(const IdleProject& project) = 0;
    virtual void snoozeIdleProject(const IdleProject& project, int days) = 0;
    virtual void dropIdleProjects(const QList<IdleProject>& projects) = 0;
    virtual void restoreIdleProject(const QString& key) = 0;
    virtual void setIdleThreshold(int days) = 0;
    virtual void reloadIdleBook() = 0;

Q_SIGNALS:
    void stateChanged();
};

} // namespace ferrolune
