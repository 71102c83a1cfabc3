/*
 * Tests which records and idle projects the continuity page lists, which one it shows, and the
 * texts around them. Static ContinuityPage functions are checked directly on the store's state,
 * while ContinuityPageModel is attached to the same fake store and read through its properties and
 * list roles. Both depend on the filter, the selection and the demo mode held in that store.
 * Filters are compared by their Chinese key, which can differ from the label shown.
 */
#include "app/continuity/ContinuityPage.h"

#include "ContinuityFixture.h"
#include "app/continuity/ContinuityPageModel.h"

namespace ferrolune::test::continuityPageTest {
namespace {

using namespace Qt::StringLiterals;
using State = ContinuityRecord::State;

class ContinuityPageTest : public ContinuityTest
{
protected:
    void SetUp() override
    {
        // One real record per state, in the order the lists are expected to keep, and one demo
        // record that must stay out of real mode.
        store->next.detail.visibleRecords = {
            makeRecord(u"a"_s, State::active), makeRecord(u"p"_s, State::parked),
            makeRecord(u"s"_s, State::snoozed), makeRecord(u"c"_s, State::completed),
            makeRecord(u"demo"_s, State::active, true)};
    }

    QStringList listed(const QString& filter)
    {
        // state() is read right after the change; no model is attached here, so nothing has to be
        // published.
        store->next.page<ContinuityIntents>().filter = filter;
        QStringList ids;
        for (const ContinuityRecord& record : ContinuityPage::listedRecords(store->state()))
            ids.append(record.id);
        return ids;
    }
};

TEST_F(ContinuityPageTest, FilterKeepsTheStatesItNamesAndAnUnknownOneKeepsAll)
{
    // 待续接 covers both active and snoozed records. An unknown filter behaves like 全部 and does not
    // give an empty list.
    const struct
    {
        QString filter;
        QStringList ids;
    } cases[] = {
        {u"待续接"_s, {u"a"_s, u"s"_s}},
        {u"已搁置"_s, {u"p"_s}},
        {u"已收尾"_s, {u"c"_s}},
        {u"全部"_s, {u"a"_s, u"p"_s, u"s"_s, u"c"_s}},
        {u"something else"_s, {u"a"_s, u"p"_s, u"s"_s, u"c"_s}},
    };
    for (const auto& test : cases)
        EXPECT_EQ(listed(test.filter), test.ids) << test.filter.toStdString();

    store->next.sessions.showingDemoData = true;
    EXPECT_EQ(listed(u"全部"_s), QStringList{u"demo"_s});
}

TEST_F(ContinuityPageTest, FilteredOutSelectionShowsTheFirstRecordAndKeepsTheSelection)
{
    ContinuityPageModel page;
    page.setStore(store.get());
    store->setContinuityFilter(u"待续接"_s);
    // p is parked, so 待续接 hides it and the page falls back to a, the first listed record. The
    // stored selection stays p, and row 0 counts as selected to match the pane.
    store->setSelectedRecordID(u"p"_s);
    EXPECT_EQ(page.currentRecordID(), u"a"_s);
    EXPECT_EQ(store->next.page<ContinuityIntents>().selectedRecordID, u"p"_s);
    EXPECT_EQ(page.records()->data(page.records()->index(0), ContinuityRecordList::selectedRole), true);

    // Back under a filter that lists it, it is shown again.
    page.chooseFilter(u"已搁置"_s);
    EXPECT_EQ(page.currentRecordID(), u"p"_s);
    EXPECT_EQ(page.pane(), u"record"_s);
    EXPECT_EQ(page.headerCount(), u"1 件事"_s);

    store->next.detail.visibleRecords.clear();
    store->publish();
    EXPECT_EQ(page.pane(), u"empty"_s);
    EXPECT_EQ(page.headerCount(), u"0 件事"_s);
}

TEST_F(ContinuityPageTest, RowsCountLinksAndColourStates)
{
    ContinuityPageModel page;
    store->next.detail.visibleRecords[0].sourceSessionIDs.clear();
    // The same id linked twice counts as 2: links are counted, not distinct sessions.
    store->next.detail.visibleRecords[1].sourceSessionIDs = {u"x"_s, u"x"_s};
    page.setStore(store.get());
    store->setContinuityFilter(u"全部"_s);
    // Rows follow the order in SetUp: 0 active, 1 parked, 2 snoozed, 3 completed.
    const auto role = [&](int row, int which) {
        return page.records()->data(page.records()->index(row), which);
    };
    EXPECT_EQ(role(0, ContinuityRecordList::linkCountRole), 0);
    EXPECT_EQ(role(1, ContinuityRecordList::linkCountRole), 2);
    EXPECT_EQ(role(0, ContinuityRecordList::stateToneRole), u"blue"_s);
    EXPECT_EQ(role(1, ContinuityRecordList::stateToneRole), u"secondary"_s);
    EXPECT_EQ(role(2, ContinuityRecordList::stateToneRole), u"amber"_s);
    EXPECT_EQ(role(3, ContinuityRecordList::stateLabelRole), u"已收尾"_s);
}

TEST_F(ContinuityPageTest, IdleEmptyTextFollowsThresholdAndMode)
{
    ContinuityPageModel page;
    page.setStore(store.get());
    // No filter has been chosen yet: the page starts on the idle projects, with a threshold of 7
    // days.
    EXPECT_EQ(page.pane(), u"idleEmpty"_s);
    EXPECT_EQ(page.headerCount(), u"0 个项目"_s);
    EXPECT_EQ(page.idleEmptyDetail(), u"超过 7 天没有新对话的项目会出现在这里，你可以选择接着做或放下。"_s);
    store->next.page<ContinuityIntents>().idleThresholdDays = 14;
    store->next.sessions.showingDemoData = true;
    store->publish();
    EXPECT_EQ(page.idleEmptyDetail(),
              u"连接 Agent 后，超过 14 天没有新对话的项目会出现在这里，你可以选择接着做或放下。"_s);

    store->next.page<ContinuityIntents>().idleProjects = {makeProject(u"one"_s), makeProject(u"two"_s)};
    // two is second in the list, so this shows that a listed selection wins over the first
    // project.
    store->next.page<ContinuityIntents>().selectedIdleProjectID = u"two"_s;
    store->publish();
    EXPECT_EQ(page.pane(), u"idle"_s);
    EXPECT_EQ(ContinuityPage::currentIdleProject(store->state())->id, u"two"_s);
    // Under any other filter the idle projects are not read.
    store->setContinuityFilter(u"全部"_s);
    EXPECT_TRUE(ContinuityPage::listedIdleProjects(store->state()).isEmpty());
}

TEST_F(ContinuityPageTest, FilterLabelsAndTheStatesTheyList)
{
    // The store keeps the key 待续接 while the page displays 待继续. filterOf() returns the key, not the
    // label.
    EXPECT_EQ(ContinuityPage::filterLabel(u"待续接"_s), u"待继续"_s);
    EXPECT_EQ(ContinuityPage::filterLabel(u"闲置项目"_s), u"闲置"_s);
    EXPECT_EQ(ContinuityPage::filterLabel(u"已搁置"_s), u"已搁置"_s);
    EXPECT_EQ(ContinuityPage::filterOf(State::snoozed), u"待续接"_s);
    EXPECT_EQ(label(State::parked), u"已搁置"_s);
    EXPECT_EQ(label(State::snoozed), u"稍后提醒"_s);
}

} // namespace
} // namespace ferrolune::test::continuityPageTest
