/*
 * Drives the settings window's model over settings saved in a temporary directory, covering
 * sidebar, search, reset, quit and language. The fixture starts with non-default settings and a
 * recording registrar in place of a system hot key, so a reset has something to undo and its key
 * requests can be read back. Reset follows an order the tests depend on: it asks for the default
 * key, then saves, and asks for the previous key again if the save is refused.
 */
#include "app/settings/SettingsWindowModel.h"

#include "app/design/LuneAppSettings.h"
#include "core/localization/LuneLanguage.h"
#include "core/localization/LuneLocalization.h"
#include "testsupport/TemporaryDirectory.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace settingsWindowModelTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

// A hot key that records what it was asked and refuses the keys it is told are taken.
class RecordingRegistrar final : public SettingsShortcutRegistrar
{
public:
    bool registerKey(std::uint32_t key, std::uint32_t modifiers) override
    {
        // Recorded before the answer is worked out, so refused requests appear in the list as
        // well.
        asked.append({key, modifiers});
        return !taken.contains({key, modifiers});
    }

    QList<std::pair<std::uint32_t, std::uint32_t>> asked;
    QList<std::pair<std::uint32_t, std::uint32_t>> taken;
};

// Has to equal the shortcut of a default LuneUIConfiguration, since the tests expect reset to ask
// for exactly this pair.
constexpr std::pair<std::uint32_t, std::uint32_t> defaultKey{49, 0x1800};
// Must differ from defaultKey, or keeping the old shortcut and restoring the default would look
// the same.
constexpr std::pair<std::uint32_t, std::uint32_t> ownKey{0, 0x100};

class SettingsWindowModelTest : public ::testing::Test
{
protected:
    SettingsWindowModelTest()
    {
        LuneLocalization::shared().setSelection(LuneLanguage::simplifiedChinese);
        // Comes before the update below, so that the values are saved in the temporary directory
        // and not elsewhere.
        settings.configure(QString::fromStdString(directory.path()));
        window.setShortcutRegistrar(&registrar);
        // The registrar is already attached here, yet the reset tests find no request for ownKey
        // from this step: updating the settings does not by itself register a key.
        settings.update([](LuneUIConfiguration& value) {
            value.sessionLimit = 25;
            value.enabled = {LuneFeature::usage};
            value.shortcutKey = ownKey.first;
            value.shortcutModifiers = ownKey.second;
            value.shortcutLabel = u"Super+A"_s;
        });
    }

    // A page that is not in the sidebar gives a default row, not a failure.
    SettingsSidebarRow sidebarEntry(const QString& page) const
    {
        for (const SettingsSidebarRow& row : window.sidebar()) {
            if (row.page == page)
                return row;
        }
        return {};
    }

    // The order of these members matters: the window refers to the settings and the registrar, so
    // it is built last and destroyed first.
    TemporaryDirectory directory;
    LuneAppSettings settings{nullptr};
    RecordingRegistrar registrar;
    SettingsWindowModel window{settings};
};

TEST_F(SettingsWindowModelTest, OpensOnOptionsLitInTheSidebar)
{
    EXPECT_EQ(window.bodyKind(), u"page"_s);
    EXPECT_EQ(window.heading(), u"功能与启动"_s);
    EXPECT_TRUE(sidebarEntry(u"options"_s).lit);
    EXPECT_EQ(sidebarEntry(u"options"_s).section, u"通用"_s);
    EXPECT_EQ(sidebarEntry(u"style"_s).section, u"外观"_s);
    // A section title is carried by some rows only; this one has none, unlike options and style.
    EXPECT_EQ(sidebarEntry(u"shortcuts"_s).section, QString());
    EXPECT_EQ(window.sidebar().size(), 11);
}

TEST_F(SettingsWindowModelTest, OneCharacterSearchesAndUnlightsTheSidebar)
{
    // A single blank counts as a search too, although blanks match no entry: the body follows the
    // raw query, not the number of results.
    for (const QString& query : {u"a"_s, u" "_s}) {
        window.setQuery(query);
        EXPECT_EQ(window.bodyKind(), u"search"_s);
        EXPECT_EQ(window.heading(), u"搜索结果"_s);
        EXPECT_FALSE(sidebarEntry(u"options"_s).lit);
    }
    window.setQuery({});
    EXPECT_EQ(window.heading(), u"功能与启动"_s);
    EXPECT_TRUE(sidebarEntry(u"options"_s).lit);
}

TEST_F(SettingsWindowModelTest, AResultOpensItsPageAtItsRowUntilASidebarClick)
{
    window.setQuery(u"界面动效"_s);
    // Fatal, because the next line reads the first result.
    ASSERT_EQ(window.results().size(), 1);
    EXPECT_EQ(window.results().at(0).pageTitle, u"主题与效果"_s);

    // Choosing a result does three things at once: it clears the query, which ends the search,
    // opens the page and remembers the row to show.
    window.chooseResult(u"animation"_s);
    EXPECT_EQ(window.query(), QString());
    EXPECT_EQ(window.page(), u"style"_s);
    EXPECT_EQ(window.target(), u"animation"_s);
    EXPECT_TRUE(sidebarEntry(u"style"_s).lit);

    window.choosePage(u"notch"_s);
    EXPECT_EQ(window.target(), QString());
    EXPECT_EQ(window.page(), u"notch"_s);

    // The connections page has no row of that name: it only opens.
    window.chooseResult(u"agents"_s);
    EXPECT_EQ(window.bodyKind(), u"agents"_s);
}

TEST_F(SettingsWindowModelTest, ResetRestoresDefaultsAndTheDefaultKey)
{
    // Raised first, so the check below shows that reset itself lowers it.
    window.setResetConfirmation(true);
    window.reset();
    EXPECT_FALSE(window.resetConfirmation());
    // Compares the whole configuration, so a field that reset left behind would show up here.
    EXPECT_EQ(settings.value(), LuneUIConfiguration());
    EXPECT_EQ(registrar.asked, (QList{defaultKey}));
}

TEST_F(SettingsWindowModelTest, ResetKeepsTheShortcutWhenTheDefaultKeyIsTaken)
{
    registrar.taken = {defaultKey};
    window.reset();
    // Everything goes back to the defaults except the three shortcut fields, which must stay
    // together: the label describes the key and modifiers. The old key is not asked for again, as
    // the refusal left nothing to undo.
    auto expected = LuneUIConfiguration();
    expected.shortcutKey = ownKey.first;
    expected.shortcutModifiers = ownKey.second;
    expected.shortcutLabel = u"Super+A"_s;
    EXPECT_EQ(settings.value(), expected);
    EXPECT_EQ(registrar.asked, (QList{defaultKey}));
}

TEST_F(SettingsWindowModelTest, ARefusedResetTakesThePreviousKeyBack)
{
    // Changed outside: the save is refused after the default key was taken.
    writeFile(directory.file("app-settings.json"), "{}");
    window.reset();
    EXPECT_EQ(settings.value().sessionLimit, 25);
    EXPECT_EQ(settings.value().shortcutKey, ownKey.first);
    // The order is the point: the default key was granted before the save failed, so the previous
    // one has to be registered again to agree with the settings still in force.
    EXPECT_EQ(registrar.asked, (QList{defaultKey, ownKey}));
    EXPECT_FALSE(settings.writable());

    // Paused from then on: every edit is ignored, the message stays.
    const QString message = settings.error();
    // The fixture enabled usage alone, so an accepted edit would add sessions to the set.
    settings.setFeatureEnabled(u"sessions"_s, true);
    EXPECT_EQ(settings.value().enabled, (std::set{LuneFeature::usage}));
    EXPECT_EQ(settings.error(), message);
}

TEST_F(SettingsWindowModelTest, QuitAsksForTheSheetToCloseFirst)
{
    QSignalSpy dismissed(&window, &SettingsWindowModel::dismissRequested);
    // Quitting takes two steps: the model signals that the sheet should close and leaves a flag on
    // the settings for afterwards.
    window.quit();
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_TRUE(settings.quitAfterSettingsDismiss());
}

TEST_F(SettingsWindowModelTest, TextsFollowTheLanguage)
{
    LuneLocalization::shared().setSelection(LuneLanguage::english);
    // The window was built in Chinese and is not rebuilt, so its heading must be looked up in the
    // current language.
    EXPECT_EQ(window.heading(), u"Features & startup"_s);
    window.setQuery(u"x"_s);
    EXPECT_EQ(window.heading(), u"Search results"_s);
    // The fixture sets the language only on construction, so it is put back here for tests that do
    // not use the fixture.
    LuneLocalization::shared().setSelection(LuneLanguage::simplifiedChinese);
}

} // namespace

} // namespace settingsWindowModelTest
