#include "DelegateFixture.h"
#include "app/store/ContinuityRecords.h"
#include "app/store/FerroluneStore.h"
#include "app/store/IdleProjects.h"
#include "app/store/LocalAgentConnections.h"
#include "app/store/SessionSources.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTest>

namespace ferrolune::test::idleNotificationTest {
namespace {

using namespace Qt::StringLiterals;

using IdleNotification = DelegateFixture;

// A temporary home lies under /tmp; a project in it that went quiet 20 days ago is listed and
// notified, and the notification's click selects it on the continuity page.
TEST_F(IdleNotification, AProjectInATemporaryHomeIsListedNotifiedAndOpened)
{
    const QString home = QString::fromStdString(temporary.file("home"));
    const HomeOverride homeOverride(home.toLocal8Bit());
    const QString project = home + u"/code/app"_s;
    ASSERT_TRUE(QDir().mkpath(project));
    const QString folder = home + u"/.claude/projects/-code-app"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile session(folder + u"/0f8fad5b-d9cb-469f-a165-70867728950e.jsonl"_s);
    ASSERT_TRUE(session.open(QIODevice::WriteOnly));
    const QDateTime then = QDateTime::currentDateTimeUtc().addDays(-20);
    session.write(
        uR"({"type":"user","sessionId":"0f8fad5b-d9cb-469f-a165-70867728950e","cwd":"%1","timestamp":"%2"})"_s
            .arg(project, then.toString(Qt::ISODateWithMs))
            .toUtf8() +
        "\n");
    session.close();
    // Set after the last write, which would move it.
    ASSERT_TRUE(session.open(QIODevice::ReadWrite));
    ASSERT_TRUE(session.setFileTime(then, QFileDevice::FileModificationTime));
    session.close();

    auto& launched = makeDelegate();
    ASSERT_EQ(launched.applicationDidFinishLaunching(), std::nullopt);
    FerroluneStore& store = *launched.store();
    // The session folder is read once the user connects Claude Code.
    store.localAgentConnections()->connectLocalAgent(AgentProvider::claude);
    const auto listed = [&store] {
        return !store.sessionSources()->showingDemoData() && !store.sessionSources()->sessions().isEmpty();
    };
    ASSERT_TRUE(QTest::qWaitFor(listed, 10000));
    const QList<IdleProject> idle = store.idleProjects()->idleProjects();
    ASSERT_EQ(idle.size(), 1);
    EXPECT_EQ(idle.constFirst().displayName, u"app"_s);

    // Outside the reminders' quiet hours, whatever the hour of the run.
    store.continuityRecords()->setPreferences(
        {.remindersEnabled = true, .quietHoursEnabled = false, .quietStartHour = 22, .quietEndHour = 9});
    const QList<LuneNotificationEvent> events = log->snapshot();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.constFirst().kind, LuneNotificationKind::idleProjects);

    store.continuityRecords()->setContinuityFilter(u"全部"_s);
    log->onOpen(LuneNotificationTarget{LuneNotificationKind::idleProjects, events.constFirst().sourceID});
    QCoreApplication::processEvents();
    EXPECT_EQ(store.continuityRecords()->continuityFilter(), u"闲置项目"_s);
    EXPECT_EQ(store.idleProjects()->selectedIdleProject()->id, idle.constFirst().id);
    EXPECT_EQ(store.page(), WorkbenchPage::continuity);
}

} // namespace
} // namespace ferrolune::test::idleNotificationTest
