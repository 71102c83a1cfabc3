#include "platform/SettingsFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRect>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace settingsFileTest {

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

// The test program has a configuration home of its own; an earlier build left its values under
// the organisation Qt names when none is set. The first opening moves them beside Ferrolune's
// own, keeps a value the file already holds, and leaves nothing under the other name.
TEST(SettingsFile, LiesUnderFerrolunesNameAndTakesInTheEarlierFileOnce)
{
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    ASSERT_FALSE(home.isEmpty());
    {
        QSettings own(home + u"/Ferrolune/Ferrolune.conf"_s, QSettings::NativeFormat);
        own.setValue(u"ferrolune.language"_s, u"en"_s);
        QSettings earlier(home + u"/Unknown Organization/Ferrolune.conf"_s, QSettings::NativeFormat);
        earlier.setValue(u"workbench/frame"_s, QRect(40, 60, 1000, 700));
        earlier.setValue(u"ferrolune.language"_s, u"zh-Hans"_s);
    }
    ASSERT_TRUE(QFileInfo::exists(home + u"/Unknown Organization/Ferrolune.conf"_s));

    const std::unique_ptr<QSettings> settings = SettingsFile::open();
    EXPECT_EQ(QFileInfo(settings->fileName()).canonicalFilePath(),
              QFileInfo(home + u"/Ferrolune/Ferrolune.conf"_s).canonicalFilePath());
    EXPECT_EQ(settings->value(u"workbench/frame"_s).toRect(), QRect(40, 60, 1000, 700));
    EXPECT_EQ(settings->value(u"ferrolune.language"_s).toString(), u"en"_s);
    EXPECT_FALSE(QFileInfo::exists(home + u"/Unknown Organization"_s));
    EXPECT_EQ(QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{u"Ferrolune"_s});

    // Written through one opening, read through the next.
    settings->setValue(u"workbench/frame"_s, QRect(0, 0, 900, 640));
    settings->sync();
    EXPECT_EQ(SettingsFile::open()->value(u"workbench/frame"_s).toRect(), QRect(0, 0, 900, 640));
}

} // namespace
} // namespace settingsFileTest
