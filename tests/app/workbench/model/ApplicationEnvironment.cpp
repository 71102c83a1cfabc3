/*
 * Gives the tests of this program one Qt core application, created before the first test runs and
 * destroyed after the last.
 */
#include <QCoreApplication>
#include <gtest/gtest.h>

namespace applicationEnvironment {

namespace {

// The models' timers and localization notices want an application object.
class ApplicationEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // QCoreApplication refers to argc and argv for as long as it lives, so both are static to
        // outlast this call.
        static int argc = 1;
        static char name[] = "workbench_tests";
        static char* argv[] = {name, nullptr};
        m_application = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override { m_application.reset(); }

private:
    std::unique_ptr<QCoreApplication> m_application;
};

[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

} // namespace

} // namespace applicationEnvironment
