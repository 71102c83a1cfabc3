/*
 * Works out which projects have gone quiet by running the detector over the current sessions and
 * the stored decisions, and writes the user's answers back into the book. The lists are computed
 * afresh on each call; what is kept is the book, the selected ID and the folder-open refusals.
 * Answers pass through decideIdle, which hands an edit to changeBook and then repairs the
 * selection. changeBook edits a clone, so a failed edit leaves the current book in place. openBook
 * has to run before the book is read. Messages and page changes leave as signals.
 */
#include "app/store/IdleProjects.h"

#include "app/store/ContinuityRecords.h"
#include "app/store/DataFile.h"
#include "app/store/Publish.h"
#include "app/store/SessionSources.h"
#include "app/store/SourceOpening.h"
#include "core/localization/LuneL.h"
#include "core/tools/LuneLocalToolValidation.h"

#include <QUrl>
#include <algorithm>

namespace ferrolune {

using namespace Qt::StringLiterals;

IdleProjects::IdleProjects(Uses uses, QObject* parent) : QObject(parent), m_uses(std::move(uses)) {}

void IdleProjects::openBook()
{
    // m_book is null until this assignment, and the methods that use it dereference it without a
    // check.
    m_book = m_uses.idleBook(dataFile(m_uses.dataDirectory, u"idle-projects.json"_s));
}

void IdleProjects::setSelectedIdleProjectID(std::optional<QString> id)
{
    publish(this, m_selectedID, std::move(id), &IdleProjects::selectedIdleProjectIDChanged);
}

QList<IdleProject> IdleProjects::idleProjects() const
{
    if (m_uses.sessions.showingDemoData() || m_book->storageError())
        return {};
    // The threshold comes from the book too, so a changed threshold takes effect on the next call.
    const IdleProjectArchive& archive = m_book->archive();
    return m_uses.idleProjectDetector.idleProjects(m_uses.sessions.sessions(), archive.decisions,
                                                   archive.thresholdDays, m_uses.clock.now());
}

QList<IdleProjectDecision> IdleProjects::droppedIdleProjects() const
{
    if (m_uses.sessions.showingDemoData())
        return {};
    const IdleProjectDetectorInterface& detector = m_uses.idleProjectDetector;
    QList<IdleProjectDecision> dropped;
    for (const IdleProjectDecision& decision : m_book->archive().decisions) {
        if (decision.kind != IdleProjectDecision::Kind::dropped)
            continue;
        const std::optional<Instant> latest =
            detector.latestActivity(decision.key, m_uses.sessions.sessions());
        // A project stays dropped while nothing newer than the decision is known. With
        // activityAtDecision at 10:00, a latest activity of 10:00 keeps it here and 10:01 removes
        // it; a project with no activity at all stays.
        if (!latest || *latest <= decision.activityAtDecision)
            dropped.append(decision);
    }
    // The stable sort keeps decisions with the same decidedAt in book order, so projects dropped
    // together do not swap places between calls.
    std::stable_sort(dropped.begin(), dropped.end(),
                     [](const auto& left, const auto& right) { return left.decidedAt > right.decidedAt; });
    return dropped;
}

int IdleProjects::snoozedIdleProjectCount() const
{
    if (m_uses.sessions.showingDemoData() || m_book->storageError())
        return 0;
    const Instant now = m_uses.clock.now();
    const QList<AgentSession> sessions = m_uses.sessions.sessions();
    const QList<IdleProjectDecision>& decisions = m_book->archive().decisions;
    return static_cast<int>(
        std::count_if(decisions.cbegin(), decisions.cend(), [&](const IdleProjectDecision& decision) {
            // A snooze ends exactly at its `until`: when now equals it, the decision no longer
            // counts. A snooze without an end is not counted either.
            if (decision.kind != IdleProjectDecision::Kind::snoozed || !decision.until ||
                !(now < *decision.until))
                return false;
            // Newer activity cancels the reminder: the project is simply active again.
            const std::optional<Instant> latest =
                m_uses.idleProjectDetector.latestActivity(decision.key, sessions);
            return !latest || *latest <= decision.activityAtDecision;
        }));
}

std::optional<IdleProject> IdleProjects::selectedIdleProject() const
{
    const QList<IdleProject> projects = idleProjects();
    const auto found = std::find_if(projects.cbegin(), projects.cend(),
                                    [&](const IdleProject& project) { return project.id == m_selectedID; });
    // A selection that is empty or has left the list is not an error; the first project stands in,
    // and m_selectedID itself stays unchanged.
    if (found != projects.cend())
        return *found;
    return projects.isEmpty() ? std::nullopt : std::optional(projects.first());
}

void IdleProjects::openIdleProjects(const std::optional<QString>& key)
{
    m_uses.continuity.setContinuityFilter(u"闲置项目"_s);
    if (key) {
        // The key is stored without checking that the project is still idle; selectedIdleProject
        // falls back to the first one if it is not.
        setSelectedIdleProjectID(key);
    } else {
        const QList<IdleProject> projects = idleProjects();
        setSelectedIdleProjectID(projects.isEmpty() ? std::nullopt : std::optional(projects.first().id));
    }
    // Emitted last, so a directly connected receiver already finds the filter and the selection in
    // place.
    Q_EMIT pageRequested(WorkbenchPage::continuity);
}

std::optional<AgentSession> IdleProjects::openableSession(const IdleProject& project) const
{
    // The first session that can be opened wins, in the order of recentSessions.
    for (const AgentSession& session : project.recentSessions) {
        if (m_uses.opening.sourceOpenAction(session).isAvailable)
            return session;
    }
    return std::nullopt;
}

QString IdleProjects::resumeLabel(const IdleProject& project) const
{
    // These tests follow the same order as those in resumeIdleProject: source session, then
    // folder, then conversation. Change both together, or the button will name something other
    // than what it opens.
    if (const std::optional<AgentSession> session = openableSession(project))
        return LuneL(u"在 {0} 中继续"_s, session->provider.name());
    if (project.workspacePath && LuneLocalToolValidation::directoryExists(*project.workspacePath))
        return LuneL(u"打开项目文件夹"_s);
    return LuneL(u"查看相关对话"_s);
}

void IdleProjects::resumeIdleProject(const IdleProject& project)
{
    if (const std::optional<AgentSession> session = openableSession(project)) {
        m_uses.opening.openSourceAgent(*session);
    } else if (project.workspacePath && LuneLocalToolValidation::directoryExists(*project.workspacePath)) {
        // The outcome of opening a folder arrives through the callback, which captures the project
        // by value because the caller's reference may be gone by then.
        m_openRefusal.follow(m_uses.urlOpener.open(QUrl::fromLocalFile(*project.workspacePath)), this,
                             project.id, [this, project] {
                                 // Sent for success and refusal alike, so a page showing an
                                 // earlier refusal can read the text again.
                                 Q_EMIT openRefusalChanged();
                                 if (!m_openRefusal.refused(project.id))
                                     recordResumed(project);
                             });
        // Falling through would record the project as resumed before the outcome is known, even
        // when the folder is refused.
        return;
    } else if (const std::optional<AgentSession> latest = project.latestSession()) {
        m_uses.opening.openSession(latest->id);
    }
    recordResumed(project);
}

void IdleProjects::recordResumed(const IdleProject& project)
{
    // The threshold in the message is read after decideIdle has succeeded, so it comes from the
    // newly published book.
    if (decideIdle(IdleProjectDecision::Kind::resumed, {project}, std::nullopt))
        Q_EMIT toastRequested(
            LuneL(u"已记下。{0} 天内没有新动静才会再提醒这个项目"_s, m_book->archive().thresholdDays));
}

bool IdleProjects::changeBook(const std::function<void(IdleProjectBookInterface&)>& change)
{
    // The edit runs on the clone, so an exception halfway through discards the partial change
    // along with the clone.
    std::unique_ptr<IdleProjectBookInterface> copy = m_book->clone();
    try {
        change(*copy);
    } catch (const IdleProjectError& error) {
        Q_EMIT toastRequested(error.message());
        return false;
    } catch (...) {
        // Exceptions of other types are shown as storageUnavailable and do not escape to the
        // caller.
        Q_EMIT toastRequested(IdleProjectError(IdleProjectErrorCase::storageUnavailable).message());
        return false;
    }
    // The previous book object is destroyed here, so a reference obtained earlier from idleBook()
    // must not be used after a successful change.
    m_book = std::move(copy);
    Q_EMIT idleBookChanged();
    return true;
}

bool IdleProjects::decideIdle(IdleProjectDecision::Kind kind, const QList<IdleProject>& projects,
                              std::optional<int> snoozeDays)
{
    if (m_uses.sessions.showingDemoData())
        return false;
    const QList<AgentSession> sessions = m_uses.sessions.sessions();
    const Instant now = m_uses.clock.now();
    if (!changeBook(
            [&](IdleProjectBookInterface& book) { book.decide(kind, projects, sessions, snoozeDays, now); }))
        return false;
    // Must follow changeBook, because idleProjects() reads the published book. The project just
    // decided may have left the list while still selected.
    keepSelectionIdle();
    return true;
}

void IdleProjects::keepSelectionIdle()
{
    const QList<IdleProject> projects = idleProjects();
    // An empty m_selectedID matches no project, so this also selects the first idle project when
    // nothing was selected.
    if (std::any_of(projects.cbegin(), projects.cend(),
                    [&](const IdleProject& project) { return project.id == m_selectedID; }))
        return;
    setSelectedIdleProjectID(projects.isEmpty() ? std::nullopt : std::optional(projects.first().id));
}

void IdleProjects::snoozeIdleProject(const IdleProject& project, int days)
{
    if (decideIdle(IdleProjectDecision::Kind::snoozed, {project}, days))
        Q_EMIT toastRequested(LuneL(u"{0} 天后再提醒这个项目"_s, days));
}

void IdleProjects::dropIdleProjects(const QList<IdleProject>& projects)
{
    // An empty list ends here, before the book is cloned, and shows no message. A failed change
    // has already shown its own.
    if (projects.isEmpty() || !decideIdle(IdleProjectDecision::Kind::dropped, projects, std::nullopt))
        return;
    Q_EMIT toastRequested(projects.size() == 1
                              ? LuneL(u"已放下，项目有新动静时会重新判断"_s)
                              : LuneL(u"已放下 {0} 个项目，有新动静时会重新判断"_s, projects.size()));
}

void IdleProjects::restoreIdleProject(const QString& key)
{
    // A book with a storage error is not edited; the user sees that error instead.
    if (const std::optional<IdleProjectError> error = m_book->storageError()) {
        Q_EMIT toastRequested(error->message());
        return;
    }
    if (changeBook([&](IdleProjectBookInterface& book) { book.forget(key); }))
        Q_EMIT toastRequested(LuneL(u"已恢复提醒，仍按闲置天数判断"_s));
}

void IdleProjects::setIdleThreshold(int days)
{
    // Success shows no message and leaves m_selectedID alone; if the new threshold removes the
    // selected project from the list, selectedIdleProject answers with the first one.
    changeBook([&](IdleProjectBookInterface& book) { book.setThreshold(days); });
}

void IdleProjects::reloadIdleBook()
{
    // Unlike the edits, this works on the current book in place. The signal follows even when an
    // error remains, because idleProjects() and the snoozed count turn empty or fill again with
    // storageError().
    m_book->reload();
    Q_EMIT idleBookChanged();
    const std::optional<IdleProjectError> error = m_book->storageError();
    Q_EMIT toastRequested(error ? error->message() : LuneL(u"已重新读取闲置项目状态"_s));
}

} // namespace ferrolune
