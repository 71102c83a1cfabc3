#include "app/store/FerroluneStore.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/store/InertServices.h"
#include "testsupport/store/SessionBuilders.h"
#include "testsupport/store/StoreOverFakes.h"

#include <QSignalSpy>
#include <QUrl>
#include <gtest/gtest.h>

namespace ferrolune::test::idleProjectsTest {
namespace {

using namespace Qt::StringLiterals;

// A book kept in memory: decisions replace those of the same key, only the four offered
// thresholds are taken, and a test can make every change fail.
class ScriptedBook final : public IdleProjectBookInterface
{
public:
    std::unique_ptr<IdleProjectBookInterface> clone() const override
    {
        // The copy carries its own archive, so a change made to it does not reach this book.
        return std::make_unique<ScriptedBook>(*this);
    }
    std::optional<IdleProjectError> storageError() const override { return std::nullopt; }
    const IdleProjectArchive& archive() const override { return m_archive; }
    void decide(IdleProjectDecision::Kind kind, const QList<IdleProject>& projects,
                const QList<AgentSession>&, std::optional<int> snoozeDays, Instant now) override
    {
        // A snooze ends a whole number of days after now, counted in seconds, and falls back to 3
        // days when no number is given: at now = 100 that is 100 + 259200 = 259300. Other kinds of
        // decision carry no end.
        const std::optional<Instant> until = kind == IdleProjectDecision::Kind::snoozed
                                                 ? std::optional(now + snoozeDays.value_or(3) * 86400.0)
                                                 : std::nullopt;
        for (const IdleProject& project : projects) {
            // Removing first keeps at most one decision per key; a project decided again moves to
            // the end of the list.
            forget(project.id);
            m_archive.decisions.append(
                {project.id, kind, now, project.lastActivityAt, until, project.displayName});
        }
    }
    void forget(const QString& key) override
    {
        m_archive.decisions.removeIf(
            [&](const IdleProjectDecision& decision) { return decision.key == key; });
    }
    void setThreshold(int days) override
    {
        // The check throws before anything is assigned, so a refused number leaves the earlier
        // threshold in place.
        if (days != 3 && days != 7 && days != 14 && days != 30)
            throw IdleProjectError(IdleProjectErrorCase::invalidArchive);
        m_archive.thresholdDays = days;
    }
    void reload() override {}

    IdleProjectArchive m_archive;
};

// Every project the test lists that has no decision yet is idle.
class ScriptedDetector final : public IdleProjectDetectorInterface
{
public:
    // Sessions, threshold and time are ignored. A decision of whatever kind hides its project
    // here, even a snooze that has run out; forgetting the decision brings the project back.
    QList<IdleProject> idleProjects(const QList<AgentSession>&, const QList<IdleProjectDecision>& decisions,
                                    int, Instant) const override
    {
        QList<IdleProject> idle;
        for (const IdleProject& project : projects) {
            if (std::none_of(decisions.cbegin(), decisions.cend(),
                             [&](const IdleProjectDecision& decision) { return decision.key == project.id; }))
                idle.append(project);
        }
        return idle;
    }
    std::optional<Instant> latestActivity(const QString& key, const QList<AgentSession>&) const override
    {
        const auto found = activity.constFind(key);
        // A key without an entry gives nullopt, which differs from activity at time 0.
        return found == activity.cend() ? std::nullopt : std::optional(*found);
    }

    QList<IdleProject> projects;
    QHash<QString, Instant> activity;
};

// Codex sessions open in their source; nothing else does.
class CodexOnlyOpening final : public SourceOpeningServiceInterface
{
public:
    // The counter is shared with the fixture, so openings add up in one place however many
    // services the factory makes.
    explicit CodexOnlyOpening(std::shared_ptr<int> opened) : m_opened(std::move(opened)) {}
    SourceOpenAction action(const AgentSession& session) const override
    {
        return {u"open"_s, session.provider == AgentProvider::codex, {}, std::nullopt};
    }
    QCoro::Task<void> open(SourceOpenAction) override
    {
        ++*m_opened;
        // Without a co_return the function would be no coroutine and would end without giving back
        // a Task.
        co_return;
    }

private:
    std::shared_ptr<int> m_opened;
};

IdleProject project(const QString& id, QList<AgentSession> sessions = {}, std::optional<QString> path = {})
{
    IdleProject made;
    made.id = id;
    made.displayName = id;
    // The decisions keep this value as the project's last activity, so the tests place new
    // activity around it: 50 is not newer, 50.5 is.
    made.lastActivityAt = 50;
    made.recentSessions = std::move(sessions);
    made.workspacePath = std::move(path);
    return made;
}

class IdleProjectsTest : public ::testing::Test
{
protected:
    IdleProjectsTest()
    {
        auto made = std::make_unique<ScriptedDetector>();
        // The pointer is taken before the move empties the unique_ptr; the services own the
        // detector from then on.
        detector = made.get();
        fakes.services().idleProjectDetector = std::move(made);
        fakes.services().idleBook = [](const QString&) { return std::make_unique<ScriptedBook>(); };
        // The lambda copies the shared pointer, not the fixture's address, so the counter lives as
        // long as a factory or service holds it.
        fakes.services().sourceOpeningService = [opened = opened](std::optional<AgentProvider>) {
            return std::make_unique<CodexOnlyOpening>(opened);
        };
        // The cast is unchecked and relies on the fakes having put a RecordingUrlOpener there.
        urlOpener = static_cast<RecordingUrlOpener*>(fakes.services().urlOpener.get());
        fakes.build();
        // In demo mode the idle list stays empty, so the other tests need it off.
        fakes.store().sessionSources()->setShowingDemoData(false);
    }

    IdleProjects& idle() { return *fakes.store().idleProjects(); }
    // No toast reads as an empty string, so comparing with QString() checks that nothing was
    // announced.
    QString toast() { return fakes.store().toast().value_or(QString()); }
    QStringList idleIDs()
    {
        QStringList ids;
        for (const IdleProject& each : idle().idleProjects())
            ids.append(each.id);
        return ids;
    }

    std::shared_ptr<int> opened = std::make_shared<int>(0);
    TemporaryDirectory directory;
    // Must stay declared after the directory: its initializer reads the path, and the reverse
    // order of destruction takes the store down before the folder.
    StoreOverFakes fakes{QString::fromStdString(directory.path())};
    ScriptedDetector* detector = nullptr;
    RecordingUrlOpener* urlOpener = nullptr;
};

TEST_F(IdleProjectsTest, DemoModeListsNothingAndDecidesNothingButStillOpens)
{
    const AgentSession latest = makeSession(u"s"_s, 10);
    fakes.store().sessionSources()->setSessions({latest});
    detector->projects = {project(u"p"_s, {latest})};
    fakes.store().sessionSources()->setShowingDemoData(true);
    EXPECT_TRUE(idle().idleProjects().isEmpty());
    EXPECT_TRUE(idle().droppedIdleProjects().isEmpty());

    // The project has no folder and its session does not open in a source, so resuming falls back
    // to selecting the conversation; demo mode leaves out the decision and the toast.
    idle().resumeIdleProject(detector->projects.first());
    EXPECT_EQ(fakes.store().sessionSources()->selectedSessionID(), u"s"_s);
    EXPECT_TRUE(idle().idleBook().archive().decisions.isEmpty());
    EXPECT_EQ(toast(), QString());
}

TEST_F(IdleProjectsTest, RefusedThresholdKeepsTheBook)
{
    idle().setIdleThreshold(5);
    EXPECT_EQ(toast(), IdleProjectError(IdleProjectErrorCase::invalidArchive).message());
    EXPECT_EQ(idle().idleBook().archive().thresholdDays, 7);
    // The spy starts after the refusal, so it counts just what the accepted threshold announces,
    // which is nothing.
    QSignalSpy toasts(&fakes.store(), &FerroluneStore::toastChanged);
    idle().setIdleThreshold(14);
    EXPECT_EQ(idle().idleBook().archive().thresholdDays, 14);
    EXPECT_EQ(toasts.count(), 0);
}

TEST_F(IdleProjectsTest, DroppingTheSelectedProjectMovesTheSelection)
{
    detector->projects = {project(u"a"_s), project(u"b"_s), project(u"c"_s)};
    idle().openIdleProjects(u"b"_s);
    EXPECT_EQ(fakes.store().page(), WorkbenchPage::continuity);
    EXPECT_EQ(fakes.store().continuityRecords()->continuityFilter(), u"闲置项目"_s);

    // With b gone from a, b, c, the selection lands on a, the first project left.
    idle().dropIdleProjects({detector->projects.at(1)});
    EXPECT_EQ(idleIDs(), (QStringList{u"a"_s, u"c"_s}));
    EXPECT_EQ(idle().selectedIdleProjectID(), u"a"_s);
    EXPECT_EQ(toast(), u"已放下，项目有新动静时会重新判断"_s);

    // An empty list adds no decision; the one for b remains.
    idle().dropIdleProjects({});
    EXPECT_EQ(idle().idleBook().archive().decisions.size(), 1);
}

// Activity exactly at the decision is not new; later activity takes the project off the list.
TEST_F(IdleProjectsTest, DroppedProjectLeavesTheListOnlyOnNewerActivity)
{
    detector->projects = {project(u"same"_s), project(u"newer"_s), project(u"none"_s)};
    idle().dropIdleProjects(detector->projects);
    EXPECT_EQ(toast(), u"已放下 3 个项目，有新动静时会重新判断"_s);
    // All three were dropped with last activity 50. "same" stays at 50, "newer" leaves at 50.5,
    // and "none" stays because no activity is known for it.
    detector->activity = {{u"same"_s, 50}, {u"newer"_s, 50.5}};
    QStringList dropped;
    for (const IdleProjectDecision& decision : idle().droppedIdleProjects())
        dropped.append(decision.key);
    EXPECT_EQ(dropped, (QStringList{u"same"_s, u"none"_s}));
}

TEST_F(IdleProjectsTest, ResumeOpensWhatItsLabelNames)
{
    const AgentSession codex = makeSession(u"codex"_s, 20, AgentProvider::codex);
    const AgentSession claude = makeSession(u"claude"_s, 10);
    fakes.store().sessionSources()->setSessions({codex, claude});
    const QString folder = QString::fromStdString(directory.path());
    const QString missing = folder + u"/missing"_s;
    const struct
    {
        IdleProject project;
        // The cases go down the order of preference. "source" has a folder too and lists its Codex
        // session second, yet the source wins; "folder" has no such session; the path of "latest"
        // does not exist, which leaves the conversation.
        QString label;
    } cases[] = {
        {project(u"source"_s, {claude, codex}, folder), u"在 Codex 中继续"_s},
        {project(u"folder"_s, {claude}, folder), u"打开项目文件夹"_s},
        {project(u"latest"_s, {claude}, missing), u"查看相关对话"_s},
    };
    for (const auto& each : cases) {
        detector->projects = {each.project};
        EXPECT_EQ(idle().resumeLabel(each.project), each.label) << each.project.id.toStdString();
        // Cleared each round, so a selection seen below comes from this case.
        fakes.store().sessionSources()->setSelectedSessionID(std::nullopt);
        // Both counters run on through the loop, so each case is judged by the difference.
        const int openedBefore = *opened;
        const qsizetype urlsBefore = urlOpener->opened.size();
        idle().resumeIdleProject(each.project);
        // Opening in the source is a coroutine; pending work has to finish before the counter is
        // read.
        StoreOverFakes::settle();
        EXPECT_EQ(*opened - openedBefore, each.project.id == u"source"_s ? 1 : 0);
        EXPECT_EQ(urlOpener->opened.size() - urlsBefore, each.project.id == u"folder"_s ? 1 : 0);
        if (each.project.id == u"folder"_s) {
            EXPECT_EQ(urlOpener->opened.last(), QUrl::fromLocalFile(folder));
        }
        EXPECT_EQ(fakes.store().sessionSources()->selectedSessionID().has_value(),
                  each.project.id == u"latest"_s);
        EXPECT_EQ(toast(), u"已记下。7 天内没有新动静才会再提醒这个项目"_s);
    }
}

// A folder nothing opened is not resumed: its project stays, with the refusal beside it, and
// the next opening that is taken records the resumption.
TEST_F(IdleProjectsTest, AFolderNothingOpenedIsNotResumed)
{
    const QString folder = QString::fromStdString(directory.path());
    detector->projects = {project(u"folder"_s, {}, folder), project(u"other"_s)};
    const QString refusal = u"没有可以打开它的程序。请安装 xdg-utils（提供 xdg-open）后重试。"_s;
    urlOpener->refusal = refusal;
    QSignalSpy refusals(&idle(), &IdleProjects::openRefusalChanged);
    idle().resumeIdleProject(detector->projects.first());
    EXPECT_EQ(refusals.count(), 1);
    // The refusal is kept under the project's id, so "other" shows none.
    EXPECT_EQ(idle().openRefusal(u"folder"_s), refusal);
    EXPECT_EQ(idle().openRefusal(u"other"_s), QString());
    EXPECT_TRUE(idle().idleBook().archive().decisions.isEmpty());
    EXPECT_EQ(idleIDs(), (QStringList{u"folder"_s, u"other"_s}));
    EXPECT_EQ(toast(), QString());

    urlOpener->refusal.reset();
    // The accepted opening clears the refusal and records a decision, which takes the folder's
    // project off the list.
    idle().resumeIdleProject(detector->projects.first());
    EXPECT_EQ(idle().openRefusal(u"folder"_s), QString());
    EXPECT_EQ(idleIDs(), QStringList{u"other"_s});
    EXPECT_EQ(toast(), u"已记下。7 天内没有新动静才会再提醒这个项目"_s);
}

// Snoozed projects count until their reminder comes or they are active again; dropped ones never.
TEST_F(IdleProjectsTest, SnoozedProjectsCountUntilTheirReminderOrNewActivity)
{
    detector->projects = {project(u"a"_s), project(u"b"_s), project(u"c"_s)};
    idle().snoozeIdleProject(detector->projects.at(0), 3);
    idle().snoozeIdleProject(detector->projects.at(1), 7);
    idle().dropIdleProjects({detector->projects.at(2)});
    // a and b are snoozed and count; c is dropped and does not.
    EXPECT_EQ(idle().snoozedIdleProjectCount(), 2);
    detector->activity = {{u"b"_s, 50.5}};
    // b was last active at 50, so 50.5 ends its snooze ahead of its seven days.
    EXPECT_EQ(idle().snoozedIdleProjectCount(), 1);
    // Three days bring the clock exactly to the end of a's snooze, and a reminder that is due no
    // longer counts.
    fakes.clock->advance(3 * 86400.0);
    EXPECT_EQ(idle().snoozedIdleProjectCount(), 0);
}

} // namespace
} // namespace ferrolune::test::idleProjectsTest
