/*
 * Covers choosing a language, storing the choice and resolving the system setting to a real
 * language. A test acts on the fixture's localization, then looks at three places: the signal
 * counters, the settings file read through a separate QSettings, and a second localization created
 * over the same file. The second instance shows that a choice survives a restart. The system
 * languages come in twice, as the starting list and as the list a refresh asks for.
 */
#include "LocalizationFixture.h"
#include "core/json/JsonEnum.h"

#include <gtest/gtest.h>

namespace localizationSelectionTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

QVariant storedPreference(const LocalizationFixture& fixture)
{
    // An invalid QVariant comes back when the key was never written, which tells "not stored"
    // apart from a stored "system".
    return QSettings(fixture.settingsPath(), QSettings::IniFormat).value(LuneLocalization::preferenceKey);
}

TEST(LocalizationSelection, SameValueWritesAndSignalsNothing)
{
    LocalizationFixture fixture;
    // A new localization with an empty settings file already has system selected, so this call
    // changes nothing.
    fixture.localization().setSelection(LuneLanguage::system);
    EXPECT_EQ(fixture.notices(), 0);
    EXPECT_EQ(fixture.revisionNotices(), 0);
    EXPECT_FALSE(storedPreference(fixture).isValid());
}

TEST(LocalizationSelection, NewValuePersistsAndSignalsOnce)
{
    struct Case
    {
        LuneLanguage language;
        QString raw;
    };
    for (const auto& c : {Case{LuneLanguage::simplifiedChinese, u"zh-Hans"_s},
                          Case{LuneLanguage::english, u"en"_s}, Case{LuneLanguage::system, u"system"_s}}) {
        SCOPED_TRACE(c.raw.toStdString());
        LocalizationFixture fixture;
        // The system case has to leave the default first, or the call under test would set the
        // same value and signal nothing. That extra change is why the checks below compare with
        // earlier counts instead of zero.
        if (c.language == LuneLanguage::system)
            fixture.localization().setSelection(LuneLanguage::english);
        const int before = fixture.notices();
        const int revision = fixture.localization().revision();

        fixture.localization().setSelection(c.language);
        EXPECT_EQ(fixture.notices(), before + 1);
        EXPECT_EQ(fixture.localization().revision(), revision + 1);
        EXPECT_EQ(storedPreference(fixture), QVariant(c.raw));
        EXPECT_EQ(fixture.create()->selection(), c.language);
    }
}

TEST(LocalizationSelection, UnknownStoredValueMeansSystem)
{
    // Stored values are matched exactly: "EN" is not accepted for "en", and an empty text is
    // unknown too.
    for (const auto& stored : {u"fr"_s, u"EN"_s, u""_s}) {
        LocalizationFixture fixture;
        // The temporary QSettings is destroyed at the end of this statement and so hands over its
        // change before create reads the file. The fixture's own localization was built earlier,
        // so a new one is needed to load the value.
        QSettings(fixture.settingsPath(), QSettings::IniFormat)
            .setValue(LuneLocalization::preferenceKey, stored);
        EXPECT_EQ(fixture.create()->selection(), LuneLanguage::system) << stored.toStdString();
    }
}

struct SystemCase
{
    QStringList preferred;
    LuneLanguage expected;
    QString locale;
};

TEST(LocalizationSelection, SystemFollowsTheFirstPreferredLanguage)
{
    // The first entry decides alone: en-GB before zh-Hans gives English. Any case of "zh" and the
    // traditional script lead to simplified Chinese, and an empty list falls back to English.
    const SystemCase cases[] = {
        {{u"zh-Hant-TW"_s, u"en"_s}, LuneLanguage::simplifiedChinese, u"zh_CN"_s},
        {{u"ZH-hans"_s}, LuneLanguage::simplifiedChinese, u"zh_CN"_s},
        {{}, LuneLanguage::english, u"en_US"_s},
        {{u"en-GB"_s, u"zh-Hans"_s}, LuneLanguage::english, u"en_US"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preferred.join(u',').toStdString());
        LocalizationFixture fixture(c.preferred);
        EXPECT_EQ(fixture.localization().resolvedLanguage(), c.expected);
        EXPECT_EQ(fixture.localization().locale().name(), c.locale);
    }
}

TEST(LocalizationSelection, AChosenLanguageIgnoresTheSystem)
{
    LocalizationFixture fixture({u"zh-Hans"_s});
    fixture.localization().setSelection(LuneLanguage::english);
    EXPECT_EQ(fixture.localization().resolvedLanguage(), LuneLanguage::english);
}

TEST(LocalizationSelection, RefreshSignalsOnlyWhenTheSystemLanguagesChanged)
{
    // The starting list and the list the callback returns are equal, so the first refresh finds no
    // change.
    LocalizationFixture fixture({u"en-US"_s, u"zh-Hans"_s}, {u"en-US"_s, u"zh-Hans"_s});
    fixture.localization().refreshSystemLanguage();
    EXPECT_EQ(fixture.notices(), 0);

    // Same entries in another order are another list.
    fixture.setSystemLanguages({u"zh-Hans"_s, u"en-US"_s});
    fixture.localization().refreshSystemLanguage();
    EXPECT_EQ(fixture.notices(), 1);
    EXPECT_EQ(fixture.localization().resolvedLanguage(), LuneLanguage::simplifiedChinese);

    // The previous refresh adopted the new list, so asking again with the same list stays silent.
    fixture.localization().refreshSystemLanguage();
    EXPECT_EQ(fixture.notices(), 1);
}

TEST(LocalizationSelection, LanguagesKeepTheirNamesAndRawValues)
{
    EXPECT_EQ(allLuneLanguages[0], LuneLanguage::system);
    EXPECT_EQ(nativeName(LuneLanguage::system), u"跟随系统 / System"_s);
    EXPECT_EQ(nativeName(LuneLanguage::simplifiedChinese), u"简体中文"_s);
    EXPECT_EQ(nativeName(LuneLanguage::english), u"English"_s);
    EXPECT_EQ(rawValue(LuneLanguage::system), "system");
    EXPECT_EQ(rawValue(LuneLanguage::simplifiedChinese), "zh-Hans");
    EXPECT_EQ(rawValue(LuneLanguage::english), "en");
    // Each raw value must lead back to its own language, or a stored choice would be lost on
    // loading.
    for (const auto language : allLuneLanguages)
        EXPECT_EQ(enumFromRawValue<LuneLanguage>(rawValueString(language)), language);
}

} // namespace

} // namespace localizationSelectionTest
