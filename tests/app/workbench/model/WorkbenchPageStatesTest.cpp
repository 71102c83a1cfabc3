/*
 * Checks a container that holds one state per page type, using the page's nested State. Tests
 * write a state through edit() and read it through get(); a page never edited reads and compares
 * as its default-constructed State. Two small page types made for the test supply the states.
 */
#include "app/workbench/WorkbenchPageStates.h"

#include <QString>
#include <gtest/gtest.h>
#include <optional>

namespace ferrolune::test::workbenchPageStatesTest {
namespace {

using namespace Qt::StringLiterals;

struct NotesPage
{
    struct State
    {
        QString text;
        int count = 0;

        friend bool operator==(const State&, const State&) = default;
    };
};

struct ClockPage
{
    struct State
    {
        // Not zero, so a page read as its default can be told from one merely zeroed.
        int hour = 24;

        friend bool operator==(const State&, const State&) = default;
    };
};

TEST(WorkbenchPageStates, ACopyKeepsWhatItHadWhenTheOtherChanges)
{
    WorkbenchPageStates published;
    published.edit<NotesPage>().text = u"first"_s;
    // The copy must be independent: writing through next has to leave published at its first text.
    WorkbenchPageStates next = published;

    next.edit<NotesPage>().text = u"second"_s;

    EXPECT_EQ(published.get<NotesPage>().text, u"first"_s);
    EXPECT_EQ(next.get<NotesPage>().text, u"second"_s);
    EXPECT_FALSE(next == published);
}

TEST(WorkbenchPageStates, ComparesEveryPageAndTakesAMissingOneAsItsDefault)
{
    // Without an hour, ClockPage is never edited, so it is missing from the result rather than set
    // to 24.
    const auto with = [](int count, std::optional<int> hour) {
        WorkbenchPageStates states;
        states.edit<NotesPage>().count = count;
        if (hour)
            states.edit<ClockPage>().hour = *hour;
        return states;
    };
    struct Case
    {
        const char* name;
        WorkbenchPageStates left;
        WorkbenchPageStates right;
        bool equal;
    };
    const Case cases[] = {
        {"same values", with(1, 12), with(1, 12), true},
        {"one page differs", with(1, 12), with(2, 12), false},
        {"missing on one side, default on the other", with(1, std::nullopt), with(1, 24), true},
        {"missing on one side, changed on the other", with(1, 12), with(1, std::nullopt), false},
        {"nothing filled against defaults", WorkbenchPageStates(), with(0, 24), true},
    };
    // Both orders are compared, as the missing page can be on either side.
    for (const Case& c : cases) {
        EXPECT_EQ(c.left == c.right, c.equal) << c.name;
        EXPECT_EQ(c.right == c.left, c.equal) << c.name;
    }
    EXPECT_EQ(WorkbenchPageStates().get<ClockPage>().hour, 24);
}

} // namespace
} // namespace ferrolune::test::workbenchPageStatesTest
