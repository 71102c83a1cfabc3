#include "app/settings/LoginItemModel.h"

#include "testsupport/TemporaryDirectory.h"

#include <QFileInfo>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace loginItemModelTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

// The switch shows what is on disk after each use, and the last failure until a success.
TEST(LoginItemModelTest, TheSwitchShowsTheEntryReadBackAndTheLastFailure)
{
    TemporaryDirectory directory;
    const auto config = directory.file("config");
    std::filesystem::create_directories(config + "/autostart");
    const AutostartEntry entry(QString::fromStdString(config), {},
                               {QFileInfo(u"/proc/self/exe"_s).canonicalFilePath(), std::nullopt});
    LoginItemModel login(entry, nullptr);
    EXPECT_FALSE(login.enabled());

    // A link in the entry's place is refused.
    std::filesystem::create_symlink(directory.file("nowhere"), config + "/autostart/ferrolune.desktop");
    login.setEnabled(true);
    EXPECT_FALSE(login.enabled());
    EXPECT_FALSE(login.error().isEmpty());

    std::filesystem::remove(config + "/autostart/ferrolune.desktop");
    login.setEnabled(true);
    EXPECT_TRUE(login.enabled());
    EXPECT_EQ(login.error(), QString());
    EXPECT_FALSE(login.requiresApproval());

    login.setEnabled(false);
    EXPECT_FALSE(login.enabled());
    EXPECT_FALSE(std::filesystem::exists(config + "/autostart/ferrolune.desktop"));
}

} // namespace

} // namespace loginItemModelTest
