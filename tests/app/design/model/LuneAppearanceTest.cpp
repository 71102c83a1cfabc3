/*
 * Follows the appearance and language choices from the stored setting to what the interface shows.
 * LuneAppearanceStore reads and writes the choice, AppearanceRoot combines it with the system's
 * dark mode and contrast, and LuneTheme turns the result into colours. The language picker works
 * on LuneLocalization in the same way. Signal counts tell real changes from repeats.
 */
#include "app/design/AppearanceRoot.h"
#include "app/design/LuneAppearanceStore.h"
#include "app/design/LuneLanguageChoice.h"
#include "app/design/LuneTheme.h"
#include "core/localization/LuneLocalization.h"
#include "testsupport/TemporaryDirectory.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace luneAppearanceTest {

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

class AppearanceFixture : public ::testing::Test
{
protected:
    // Each call gives a new object on the same ini file. QSettings objects of one process share
    // their view of a file, so a test can read back what a store has just set.
    std::unique_ptr<QSettings> settings()
    {
        return std::make_unique<QSettings>(QString::fromStdString(directory.file("appearance.ini")),
                                           QSettings::IniFormat);
    }

    test::TemporaryDirectory directory;
};

TEST_F(AppearanceFixture, StoredValueReadsExactlyOrAsGlass)
{
    const std::vector<std::pair<QVariant, LuneAppearance>> cases{
        {QVariant(), LuneAppearance::glass}, {u"black"_s, LuneAppearance::black},
        {u"codex"_s, LuneAppearance::codex}, {u"glass"_s, LuneAppearance::glass},
        {u"Black"_s, LuneAppearance::glass}, {u"neon"_s, LuneAppearance::glass},
    };
    for (const auto& [stored, expected] : cases) {
        auto store = settings();
        // An invalid QVariant stands for an absent key. Removing it matters because the rows share
        // one file.
        if (stored.isValid())
            store->setValue(luneAppearanceKey, stored);
        else
            store->remove(luneAppearanceKey);
        EXPECT_EQ(storedAppearance(*store), expected) << stored.toString().toStdString();
    }
}

TEST_F(AppearanceFixture, EverySelectionIsWrittenAndAnnouncedButOnlyChangesNotify)
{
    LuneAppearanceStore store(settings());
    QSignalSpy didChange(&store, &LuneAppearanceStore::appearanceDidChange);
    QSignalSpy selectionChanged(&store, &LuneAppearanceStore::selectionChanged);

    store.setSelection(LuneAppearance::glass);
    // Glass was already selected by default, so the choice is written and announced although the
    // selection does not change.
    EXPECT_EQ(didChange.count(), 1);
    EXPECT_EQ(selectionChanged.count(), 0);
    EXPECT_EQ(settings()->value(luneAppearanceKey).toString(), u"glass"_s);

    store.select(u"black"_s);
    store.select(u"black"_s);
    store.select(u"Black"_s);
    // Glass once and black twice; the misspelt "Black" is ignored without an announcement.
    EXPECT_EQ(didChange.count(), 3);
    EXPECT_EQ(selectionChanged.count(), 1);
    EXPECT_EQ(LuneAppearanceStore(settings()).selection(), LuneAppearance::black);
}

TEST_F(AppearanceFixture, RootAndThemeFollowChoiceAndSystem)
{
    LuneAppearanceStore store(settings());
    LuneLocalization localization(settings(), {u"en-US"_s}, [] { return QStringList{u"en-US"_s}; });
    AppearanceRoot root(store, localization);
    LuneTheme theme(root);
    QSignalSpy paletteChanges(&theme, &LuneTheme::paletteChanged);

    EXPECT_EQ(root.localeName(), u"en_US"_s);
    EXPECT_FALSE(root.dark());
    EXPECT_FALSE(root.opaque());
    EXPECT_EQ(theme.surface().rgb() & 0xFFFFFF, 0xFFFFFFu);

    root.setSystemDark(true);
    EXPECT_TRUE(root.dark());
    EXPECT_EQ(theme.surface().rgb() & 0xFFFFFF, 0xE0EBF6u);

    root.setIncreasedContrast(true);
    EXPECT_TRUE(root.opaque());
    // Increased contrast swaps the translucent fill for an opaque one of another colour.
    EXPECT_EQ(theme.surface().rgb() & 0xFFFFFF, 0x2D333Bu);
    EXPECT_EQ(theme.surface().alphaF(), 1.0f);

    root.setIncreasedContrast(false);
    store.setSelection(LuneAppearance::codex);
    // The system is still dark here; codex stays light and opaque regardless.
    EXPECT_FALSE(root.dark());
    EXPECT_TRUE(root.opaque());
    EXPECT_EQ(theme.surface().rgb() & 0xFFFFFF, 0xFAF9F5u);
    // Dark mode on, contrast on, contrast off, and the switch to codex.
    EXPECT_EQ(paletteChanges.count(), 4);
}

TEST_F(AppearanceFixture, LanguagePickerNamesStayNativeAndRepeatsAreSilent)
{
    LuneLocalization localization(settings(), {u"zh-CN"_s}, [] { return QStringList{u"zh-CN"_s}; });
    LuneLanguageChoice choice(localization);
    QSignalSpy changes(&localization, &LuneLocalization::languageDidChange);
    EXPECT_EQ(choice.names(), (QStringList{u"跟随系统 / System"_s, u"简体中文"_s, u"English"_s}));
    EXPECT_EQ(choice.selectedIndex(), 0);

    choice.select(0);
    EXPECT_EQ(changes.count(), 0);
    choice.select(2);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(localization.resolvedLanguage(), LuneLanguage::english);
    EXPECT_EQ(choice.names().at(1), u"简体中文"_s);
    // With three names the last index is 2, so 3 is ignored and English stays selected.
    choice.select(3);
    EXPECT_EQ(choice.selectedIndex(), 2);
}

} // namespace

} // namespace luneAppearanceTest
