#include "DelegateFixture.h"
#include "app/store/FerroluneStore.h"
#include "app/store/IdleProjects.h"
#include "app/store/SessionSources.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTest>

namespace ferrolune::test {
namespace {

using namespace Qt::StringLiterals;

using IdleNotification = DelegateFixture;

TEST_F(IdleNotification, AProjectIdleForTwentyDaysIsNotified)
{
    const QString project = QString::fromStdString(temporary.file("home/code/app"));
    ASSERT_TRUE(QDir().mkpath(project));
    const QString folder = QString::fromStdString(temporary.file("home/.claude/projects/-code-app"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile session(folder + u"/0f8fad5b-d9cb-469f-a165-70867728950e.jsonl"_s);
    ASSERT_TRUE(session.open(QIODevice::WriteOnly));
    const QDateTime then = QDateTime::currentDateTimeUtc().addDays(-20);
    session.write(
        uR"({"type":"user","sessionId":"0f8fad5b-d9cb-469f-a165-70867728950e","cwd":"%1","timestamp":"%2","message":{"role":"user","content":"hello"}})"_s
            .arg(project, then.toString(Qt::ISODateWithMs))
            .toUtf8() +
        "\n");
    session.close();
    ASSERT_TRUE(session.open(QIODevice::ReadWrite));
    ASSERT_TRUE(session.setFileTime(then, QFileDevice::FileModificationTime));
    session.close();

    auto& launched = makeDelegate();
    ASSERT_EQ(launched.applicationDidFinishLaunching(), std::nullopt);
    SessionSources* sources = launched.store()->sessionSources();
    ASSERT_TRUE(QTest::qWaitFor([sources] { return !sources->sessions().isEmpty(); }, 10000));
    for (const AgentSession& listed : sources->sessions())
        qInfo() << listed.id << listed.updatedAt << listed.workspaceKey << listed.isDemo
                << sources->showingDemoData();
    qInfo() << "idle" << launched.store()->idleProjects()->idleProjects().size();
    const QList<LuneNotificationEvent> events = log->snapshot();
    qInfo() << "events" << events.size();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.constFirst().kind, LuneNotificationKind::idleProjects);
}

} // namespace
} // namespace ferrolune::test
