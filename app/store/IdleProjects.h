#pragma once

#include "app/store/OpenRefusal.h"
#include "app/store/StoreClock.h"
#include "app/store/StoreServices.h"
#include "app/store/UrlOpenerInterface.h"
#include "app/store/WorkbenchPage.h"
#include "core/continuity/IdleProjectDetectorInterface.h"

#include <QObject>
#include <functional>
#include <optional>

namespace ferrolune {

class ContinuityRecords;
class SessionSources;
class SourceOpening;

// Idle projects: the book of decisions and the selected project. Real mode only.
class IdleProjects final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(std::optional<QString> selectedIdleProjectID READ selectedIdleProjectID WRITE
                   setSelectedIdleProjectID NOTIFY selectedIdleProjectIDChanged)

public:
    // The services and parts it calls; parts are only called after the store is built.
    struct Uses
    {
        SessionSources& sessions;
        ContinuityRecords& continuity;
        SourceOpening& opening;
        StoreClock& clock;
        UrlOpenerInterface& urlOpener;
        IdleProjectDetectorInterface& idleProjectDetector;
        decltype(StoreServices::idleBook) idleBook;
        QString dataDirectory;
    };

    explicit IdleProjects(Uses uses, QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(IdleProjects)

    // Built over idle-projects.json, which it reads at once.
    void openBook();
    const IdleProjectBookInterface& idleBook() const { return *m_book; }
    const std::optional<QString>& selectedIdleProjectID() const { return m_selectedID; }
    void setSelectedIdleProjectID(std::optional<QString> id);

    // Empty in demo mode or while the book cannot be trusted.
    QList<IdleProject> idleProjects() const;
    // Dropped projects without newer activity, latest decision first.
    QList<IdleProjectDecision> droppedIdleProjects() const;
    // Projects snoozed and still without new activity: idle once their reminder comes.
    int snoozedIdleProjectCount() const;
    // The selected idle project, else the first one.
    std::optional<IdleProject> selectedIdleProject() const;
    void openIdleProjects(const std::optional<QString>& key);
    // Names what resumeIdleProject will open.
    QString resumeLabel(const IdleProject& project) const;
    // Opens what resumeLabel names and records the resumption; a folder nothing opened is not
    // resumed: its refusal waits beside the project's resume button instead.
    void resumeIdleProject(const IdleProject& project);
    // Why the project's folder did not open; empty when it did or was not asked.
    QString openRefusal(const QString& projectID) const { return m_openRefusal.text(projectID); }
    // Real mode only; the book is published only after its file was written.
    bool decideIdle(IdleProjectDecision::Kind kind, const QList<IdleProject>& projects,
                    std::optional<int> snoozeDays);
    void snoozeIdleProject(const IdleProject& project, int days);
    void dropIdleProjects(const QList<IdleProject>& projects);
    void restoreIdleProject(const QString& key);
    void setIdleThreshold(int days);
    void reloadIdleBook();

Q_SIGNALS:
    // A message for the toast and a page to show; the store carries them out.
    void toastRequested(const QString& message);
    void pageRequested(ferrolune::WorkbenchPage page);
    void idleBookChanged();
    void selectedIdleProjectIDChanged();
    void openRefusalChanged();

private:
    // The session the project resumes in its source, if one of them can be opened now.
    std::optional<AgentSession> openableSession(const IdleProject& project) const;
    // Applies `change` to a copy of the book and publishes it when no error was thrown.
    bool changeBook(const std::function<void(IdleProjectBookInterface&)>& change);
    void keepSelectionIdle();
    void recordResumed(const IdleProject& project);

    Uses m_uses;
    std::unique_ptr<IdleProjectBookInterface> m_book;
    std::optional<QString> m_selectedID;
    OpenRefusal m_openRefusal;
};

} // namespace ferrolune
