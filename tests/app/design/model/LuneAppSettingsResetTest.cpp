/*
 * Checks the update that swaps in a whole configuration, as a reset does, through the object's
 * value, the settings file and the didChange count. Its second argument says whether registering
 * the shortcut failed, which decides if the current shortcut survives. The refusals that guard
 * other saves hold here as well.
 */
#include "SettingsFixture.h"

#include <QSignalSpy>

namespace luneAppSettingsResetTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

// Settings away from every default, the shortcut included.
void changeEverything(LuneAppSettings& settings)
{
    settings.update([](LuneUIConfiguration& value) {
        value.enabled.clear();
        value.onboardingCompleted = true;
        value.sessionLimit = 25;
        value.shortcutKey = 0;
        value.shortcutModifiers = 0x100;
        value.shortcutLabel = u"Super+A"_s;
    });
}

TEST_F(SettingsFixture, ResetReplacesEverythingOrKeepsTheShortcutAfterAFailedRegistration)
{
    for (const bool registrationFailed : {false, true}) {
        SCOPED_TRACE(registrationFailed);
        auto& fresh = configure();
        changeEverything(fresh);
        ASSERT_EQ(fresh.value().sessionLimit, 25);

        fresh.update(LuneUIConfiguration(), registrationFailed);
        auto expected = LuneUIConfiguration();
        // Only the three shortcut fields outlive the reset; sessionLimit, for one, goes from 25
        // back to its default.
        if (registrationFailed) {
            expected.shortcutKey = 0;
            expected.shortcutModifiers = 0x100;
            expected.shortcutLabel = u"Super+A"_s;
        }
        EXPECT_EQ(fresh.value(), expected);
        EXPECT_EQ(LuneUIConfiguration::decode(QByteArray::fromStdString(readFile(settingsPath()))), expected);
        // One for changeEverything and one for the reset. The second pass expects 2 again, so
        // configure() has to start a new count.
        EXPECT_EQ(didChange->count(), 2);
    }
}

TEST_F(SettingsFixture, ResetFollowsTheRulesOfEveryUpdate)
{
    auto& fresh = configure();
    QSignalSpy writable(&fresh, &LuneAppSettings::writableChanged);
    auto bothOff = LuneUIConfiguration();
    bothOff.notchEnabled = false;
    bothOff.menuBarEnabled = false;
    fresh.update(bothOff, false);
    EXPECT_EQ(fresh.error(), u"请保留顶部面板或托盘图标中的一个入口。"_s);
    EXPECT_TRUE(fresh.writable());

    // configure() met no file, so one that appears now counts as an outside change, even with the
    // default bytes.
    writeFile(settingsPath(), defaultBytes);
    fresh.update(LuneUIConfiguration(), false);
    EXPECT_FALSE(fresh.writable());
    EXPECT_EQ(writable.count(), 1);
    EXPECT_EQ(readFile(settingsPath()), defaultBytes);
    EXPECT_EQ(didChange->count(), 0);
}

} // namespace

} // namespace luneAppSettingsResetTest
