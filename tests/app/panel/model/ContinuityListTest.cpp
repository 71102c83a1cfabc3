/*
 * Checks how due records and idle projects are folded into a short list, and how idle time turns
 * into whole days. A builder fills a store state with the wanted number of each, and the list is
 * made from it at a fixed time. Due records take the rows first, idle projects fill what is left
 * of three, and a failed inbox hides the due records but not the projects.
 */
#include "app/panel/ContinuityList.h"

#include "tests/core/model/SharedLanguage.h"

#include <gtest/gtest.h>

namespace continuityListTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

constexpr Instant now = 786000000;

// Handed to the list as its date formatter, so no row text depends on a locale: a date 60 s back
// gives "60s".
QString relative(Instant date, Instant at)
{
    return QString::number(at - date) + u"s"_s;
}

PanelStoreState inbox(bool failed, int due, int idle)
{
    PanelStoreState store;
    store.reminderInboxFailed = failed;
    for (int index = 0; index < due; ++index) {
        ContinuityRecord record;
        // The index goes into the id, so the first record appended is record-0, which the
        // first-due check relies on.
        record.id = u"record-"_s + QString::number(index);
        record.title = u"<b>record</b>"_s;
        record.lastProgress = u"progress"_s;
        record.lastProgressAt = now - 60;
        store.dueRecords.append(record);
    }
    for (int index = 0; index < idle; ++index) {
        IdleProject project;
        project.id = u"project-"_s + QString::number(index);
        project.displayName = u"project"_s;
        // 36 hours is 1.5 days, so cutting off the fraction gives 1 where rounding would give 2.
        project.idleSince = now - 36 * 3600;
        store.idleProjects.append(project);
    }
    return store;
}

TEST(ContinuityListTest, ThreeRowsAtMostDueRecordsFirst)
{
    SharedLanguage chinese(LuneLanguage::simplifiedChinese);
    using Header = ContinuityList::Header;
    struct Case
    {
        bool failed;
        int due;
        int idle;
        Header header;
        int dueRows;
        int idleRows;
        QString footer;
    };
    // With 2 due and 5 idle, the due records take two rows and one project fits in the third. The
    // footer leads to the due records when one is listed; otherwise it gives the full number of
    // idle projects, 5 in the sixth case although three are listed.
    const QList<Case> cases{
        {false, 0, 0, Header::empty, 0, 0, {}},
        {false, 2, 5, Header::none, 2, 1, u"查看待回看事项"_s},
        {false, 4, 1, Header::none, 3, 0, u"查看待回看事项"_s},
        {false, 3, 2, Header::none, 3, 0, u"查看待回看事项"_s},
        {false, 1, 4, Header::none, 1, 2, u"查看待回看事项"_s},
        {false, 0, 5, Header::none, 0, 3, u"查看闲置项目（5）"_s},
        {true, 2, 2, Header::storageError, 0, 2, u"查看闲置项目（2）"_s},
        {true, 0, 0, Header::storageError, 0, 0, {}},
    };
    for (const Case& test : cases) {
        const ContinuityList list =
            ContinuityList::make(inbox(test.failed, test.due, test.idle), now, relative);
        // Both kinds share one list, so the idle rows are counted as what remains after the
        // records.
        const auto records = std::count_if(list.rows.cbegin(), list.rows.cend(),
                                           [](const ContinuityList::Row& row) { return row.isRecord; });
        const std::string name =
            std::to_string(test.failed) + "/" + std::to_string(test.due) + "/" + std::to_string(test.idle);
        EXPECT_EQ(list.header, test.header) << name;
        EXPECT_EQ(records, test.dueRows) << name;
        EXPECT_EQ(list.rows.size() - records, test.idleRows) << name;
        EXPECT_EQ(list.footerText, test.footer) << name;
        if (!list.rows.isEmpty() && list.rows.first().isRecord) {
            EXPECT_EQ(list.firstDueID, u"record-0"_s) << name;
        }
    }
}

TEST(ContinuityListTest, IdleDaysAreWholeAndNeverNegative)
{
    struct Case
    {
        double idleFor;
        qint64 days;
    };
    // 86399 s is one second short of a day and gives 0; an idle start 3600 s in the future also
    // gives 0, not -1.
    for (const Case& test :
         {Case{36 * 3600, 1}, Case{86399, 0}, Case{86400, 1}, Case{-3600, 0}, Case{10 * 86400.5, 10}})
        EXPECT_EQ(ContinuityList::idleDays(now - test.idleFor, now), test.days) << test.idleFor;

    SharedLanguage chinese(LuneLanguage::simplifiedChinese);
    const ContinuityList list = ContinuityList::make(inbox(false, 0, 1), now, relative);
    EXPECT_EQ(list.rows.first().trailing, u"1 天没动"_s);
}

} // namespace

} // namespace continuityListTest
