#pragma once

#include "app/design/LuneSettingsPage.h"
#include "app/workbench/WorkbenchState.h"
#include "core/continuity/ReminderOccurrence.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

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
