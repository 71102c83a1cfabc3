#include "WorkbenchFixture.h"
#include "app/workbench/BoardModel.h"
#include "app/workbench/WorkbenchModel.h"

#include <QSignalSpy>
#include <QTimer>

namespace ferrolune::test::timedRedrawTest {
namespace {

using namespace Qt::StringLiterals;

// The models' own timers, with their period checked and then shortened so the test need not
// wait it out; the clock is the fake store's.
QTimer& runningTimer(QObject& model, const QString& name, int period)
{
    auto* timer = model.findChild<QTimer*>(name);
    EXPECT_TRUE(timer);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), period);
    timer->setInterval(1);
    return *timer;
}

QStringList columnCards(const BoardModel& model, int index)
{
    QStringList ids;
    for (const BoardCard& card : model.columns().at(index).cards)
        ids.append(card.sessionId);
    return ids;
}

class TimedRedrawTest : public WorkbenchTest
{};

TEST_F(TimedRedrawTest, BoardDropsAnEndedRunOnItsOwnTimer)
{
    store->next.sessions.sessions = {makeSession(u"c"_s, AgentProvider::codex, SessionPhase::turnEnded)};
    store->next.sessions.liveTasks.insert(u"c"_s, endedRunAt(store->clock));
    store->next.settings.finishedRetention = 3600;
    BoardModel model;
    model.setStore(store.get());
    ASSERT_EQ(columnCards(model, 2), QStringList{u"c"_s});

    runningTimer(model, u"refreshTimer"_s, BoardModel::refreshInterval);
    store->clock += 3600;
    QSignalSpy redrawn(&model, &BoardModel::columnsChanged);
    ASSERT_TRUE(redrawn.wait(2000));
    EXPECT_TRUE(columnCards(model, 2).isEmpty());
}

TEST_F(TimedRedrawTest, FooterShowsANewlyDueReminderOnItsOwnTimer)
{
    WorkbenchModel model;
    model.setStore(store.get());
    EXPECT_EQ(model.footer().reminder, QString());

    runningTimer(model, u"reminderTimer"_s, WorkbenchModel::reminderInterval);
    // Falls due without any other change: the timer has the store read it again.
    store->next.window.dueRecordIDs = {u"r1"_s};
    QSignalSpy redrawn(&model, &WorkbenchModel::contentChanged);
    ASSERT_TRUE(redrawn.wait(2000));
    EXPECT_FALSE(model.footer().reminderText.isEmpty());
}

} // namespace
} // namespace ferrolune::test::timedRedrawTest
