/*
 * Checks the menus of the settings page: which choices they offer, how these are labelled and
 * which one a stored value selects. SettingsChoices builds lists of label and value, and indexOf()
 * looks a stored value up in such a list, giving -1 when it is not offered. Labels are made in the
 * language selected in the shared LuneLocalization at that moment, so a test that changes it has
 * to set it back for those that follow.
 */
#include "app/settings/SettingsChoices.h"

#include "core/localization/LuneLanguage.h"
#include "core/localization/LuneLocalization.h"

#include <gtest/gtest.h>

namespace settingsChoicesTest {

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

// Reduces choices to their labels, in menu order, so a whole menu can be compared at once.
QStringList labels(const QList<SettingsChoice>& choices)
{
    QStringList result;
    for (const SettingsChoice& choice : choices)
        result.append(choice.label);
    return result;
}

TEST(SettingsChoicesTest, AdvancedMenusWriteNumbersWithoutGrouping)
{
    LuneLocalization::shared().setSelection(LuneLanguage::simplifiedChinese);
    EXPECT_EQ(labels(SettingsChoices::advanced(u"sessionLimit"_s)),
              (QStringList{u"25 条"_s, u"50 条"_s, u"100 条"_s, u"250 条"_s, u"500 条"_s}));
    // A thousand is written 1000, without a separator; only the largest limit is shortened, to
    // 100K.
    EXPECT_EQ(labels(SettingsChoices::advanced(u"messageLimit"_s)),
              (QStringList{u"1000 字符"_s, u"5000 字符"_s, u"20000 字符"_s, u"最大 · 100K 字符"_s}));
    LuneLocalization::shared().setSelection(LuneLanguage::english);
    EXPECT_EQ(labels(SettingsChoices::advanced(u"refreshSeconds"_s)),
              (QStringList{u"30 seconds"_s, u"60 seconds"_s, u"120 seconds"_s, u"300 seconds"_s,
                           u"600 seconds"_s}));
    EXPECT_EQ(labels(SettingsChoices::advanced(u"finishedRetention"_s)),
              (QStringList{u"Hide immediately"_s, u"1 hour"_s, u"1 day"_s, u"Forever"_s}));
    // The selection is shared by the whole process, and later tests expect Chinese labels.
    LuneLocalization::shared().setSelection(LuneLanguage::simplifiedChinese);
}

TEST(SettingsChoicesTest, AStoredValueSelectsItsChoiceOrNone)
{
    struct Case
    {
        QString field;
        QVariant stored;
        int expected;
    };
    // Values match by number and not by stored type: 60.0 and the integer 60 both select the
    // second refresh choice. For the retention, -1 stands for Forever, the last entry, and 0 for
    // hiding at once, the first.
    const std::vector<Case> cases{
        {u"sessionLimit"_s, qint64(100), 2},
        // Inside the loadable range but not offered: no selection until one is chosen.
        {u"sessionLimit"_s, qint64(10), -1},
        {u"messageLimit"_s, qint64(100000), 3},
        {u"refreshSeconds"_s, 60.0, 1},
        {u"refreshSeconds"_s, qint64(60), 1},
        {u"finishedRetention"_s, -1.0, 3},
        {u"finishedRetention"_s, 0.0, 0},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.field.toStdString() + " " + item.stored.toString().toStdString());
        EXPECT_EQ(SettingsChoices::indexOf(SettingsChoices::advanced(item.field), item.stored),
                  item.expected);
    }
    EXPECT_EQ(SettingsChoices::indexOf(SettingsChoices::clock(), u"24"_s), 2);
}

TEST(SettingsChoicesTest, ScreensFollowThePointerChoiceAndKeepTheirLabelsLiteral)
{
    // The first label looks like markup and must come through unchanged, neither stripped nor
    // escaped.
    const QList<SettingsScreen> screens{
        {.id = u"DP-1"_s, .label = u"<b>x</b> (DP-1)"_s},
        {.id = u"HDMI-1"_s, .label = u"Dell (HDMI-1)"_s},
    };
    // An entry for following the pointer is put in front with the value automatic, which shifts
    // the screens by one: HDMI-1, second in the list, is found at index 2.
    const auto choices = SettingsChoices::displays(screens);
    EXPECT_EQ(labels(choices), (QStringList{u"跟随指针"_s, u"<b>x</b> (DP-1)"_s, u"Dell (HDMI-1)"_s}));
    EXPECT_EQ(choices.at(0).value, u"automatic"_s);
    EXPECT_EQ(SettingsChoices::indexOf(choices, u"HDMI-1"_s), 2);
    // A screen that is not connected selects nothing; its id stays stored.
    EXPECT_EQ(SettingsChoices::indexOf(choices, u"gone"_s), -1);
}

// As the views hand the screens over: the shell's list in a QVariant, or {id, label} objects
// written in QML.
TEST(SettingsChoicesTest, ScreensArriveFromQmlInEitherForm)
{
    const QList<SettingsScreen> screens{{.id = u"DP-1"_s, .label = u"Dell (DP-1)"_s}};
    const QVariantList objects{QVariantMap{{u"id"_s, u"DP-1"_s}, {u"label"_s, u"Dell (DP-1)"_s}}};
    // Both forms describe the same screen, so they must give equal menus.
    for (const QVariant& handed : {QVariant::fromValue(screens), QVariant(objects)}) {
        SCOPED_TRACE(handed.metaType().name());
        const auto choices = SettingsChoices::displays(handed);
        EXPECT_EQ(labels(choices), (QStringList{u"跟随指针"_s, u"Dell (DP-1)"_s}));
        EXPECT_EQ(SettingsChoices::indexOf(choices, u"DP-1"_s), 1);
    }
    // Without screens the pointer entry remains, so the menu is not empty.
    EXPECT_EQ(labels(SettingsChoices::displays(QVariant(QVariantList()))), QStringList{u"跟随指针"_s});
}

TEST(SettingsChoicesTest, ValueTexts)
{
    // The fraction is dropped: 612.5 does not become 613.
    EXPECT_EQ(SettingsChoices::wholeNumber(612.5), u"612"_s);
    EXPECT_EQ(SettingsChoices::wholeNumber(292), u"292"_s);
    // Delays keep two decimals even when whole, so 0 and 2 are as wide as 0.25.
    EXPECT_EQ(SettingsChoices::delayText(0), u"0.00 秒"_s);
    EXPECT_EQ(SettingsChoices::delayText(0.25), u"0.25 秒"_s);
    EXPECT_EQ(SettingsChoices::delayText(2), u"2.00 秒"_s);
    // One entry per hour from 0 to 23, so an entry's index is its hour.
    const auto hours = labels(SettingsChoices::hours());
    ASSERT_EQ(hours.size(), 24);
    EXPECT_EQ(hours.first(), u"00:00"_s);
    EXPECT_EQ(hours.last(), u"23:00"_s);
}

} // namespace

} // namespace settingsChoicesTest
