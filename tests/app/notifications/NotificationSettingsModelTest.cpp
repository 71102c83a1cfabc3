#include "app/notifications/NotificationSettingsModel.h"

#include "core/notifications/LuneNotificationRepository.h"
#include "tests/app/notifications/FakeNotificationTransport.h"
#include "tests/app/notifications/NotificationTestApplication.h"
#include "testsupport/TemporaryDirectory.h"

#include <QFile>
#include <gtest/gtest.h>

namespace notificationSettingsModelTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

class NotificationSettingsModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureNotificationApplication();
        LuneNotificationEnvironment environment;
        environment.now = [] { return Instant(739713600); };
        environment.calendar = [] { return QTimeZone::utc(); };
        environment.applicationActive = [] { return true; };
        coordinator = std::make_unique<LuneNotificationCoordinator>(
            QString::fromStdString(directory.path()), std::make_unique<FakeNotificationTransport>(),
            environment);
        model.setCoordinator(coordinator.get());
    }

    TemporaryDirectory directory;
    std::unique_ptr<LuneNotificationCoordinator> coordinator;
    NotificationSettingsModel model;
};

TEST_F(NotificationSettingsModelTest, QuietTimesAreMinutesOfTheDay)
{
    model.setQuietTime(true, 23, 30);
    model.setQuietTime(false, 7, 15);
    EXPECT_EQ(coordinator->preferences().quietStartMinute, 1410);
    EXPECT_EQ(coordinator->preferences().quietEndMinute, 435);
    EXPECT_EQ(model.quietStartMinute() / 60, 23);
    EXPECT_EQ(model.quietStartMinute() % 60, 30);
    EXPECT_EQ(model.quietCaption(), u"按本机时区，可跨午夜；时段结束后重新检查仍需关注的事件。"_s);

    // Equal times are kept as chosen and read as no quiet hours.
    model.setQuietTime(false, 23, 30);
    EXPECT_EQ(coordinator->preferences().quietEndMinute, 1410);
    EXPECT_EQ(model.quietCaption(), u"开始与结束相同时，不设置安静时段。"_s);

    // Outside a day nothing is stored.
    model.setQuietTime(true, 24, 0);
    EXPECT_EQ(coordinator->preferences().quietStartMinute, 1410);
}

TEST_F(NotificationSettingsModelTest, SwitchesWriteTheirOwnFieldOnly)
{
    EXPECT_FALSE(model.switches().enabled);
    model.setSwitch(u"enabled"_s, true);
    model.setSwitch(u"sound"_s, false);
    model.setSwitch(u"unknown"_s, true);
    auto expected = LuneNotificationPreferences();
    expected.enabled = true;
    expected.sound = false;
    EXPECT_EQ(coordinator->preferences(), expected);
    EXPECT_TRUE(model.switches().enabled);
}

TEST_F(NotificationSettingsModelTest, ChoicesTakeInputOnlyWhileNotificationsAreOnAndStored)
{
    EXPECT_FALSE(model.choicesEnabled());
    model.setSwitch(u"enabled"_s, true);
    EXPECT_TRUE(model.choicesEnabled());

    // An unreadable preferences file: the choices stay off whatever the switch said.
    QFile file(QString::fromStdString(directory.path()) + u'/' +
               LuneNotificationRepository::preferencesFileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{");
    file.close();
    coordinator->reloadStorage();
    ASSERT_FALSE(model.storageError().isEmpty());
    EXPECT_FALSE(model.choicesEnabled());
}

} // namespace

} // namespace notificationSettingsModelTest
