#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Points the settings of the user scope (where the shared localization keeps the
// language) at a directory of this run, before any test creates them.
class PrivateSettings : public testing::Environment
{
public:
    void SetUp() override
    {
        m_directory = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_directory->isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_directory->path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_directory->path());
    }

private:
    std::unique_ptr<QTemporaryDir> m_directory;
};

[[maybe_unused]] const testing::Environment* const privateSettings =
    testing::AddGlobalTestEnvironment(new PrivateSettings);

} // namespace
