#include "core/harness/DeepSeekHarnessConnectionVaultError.h"
#include "core/harness/DeepSeekHarnessKeychainConnectionVault.h"

#include <QCoreApplication>
#include <future>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace ferrolune {
namespace {

// Runs on a bus where nothing can answer for the keyring (see the CMake registration).
TEST(VaultWithoutSecretServiceTest, everyOperationIsUnavailable)
{
    const DeepSeekHarnessKeychainConnectionVault vault(u"org.example.ferrolune-test"_s);
    const std::function<void()> operations[] = {
        [&] { vault.load(LuneKeychainAccessMode::silent); },
        [&] {
            vault.save(u"http://127.0.0.1:8765/?token=abcdefghijABCDEFGHIJ0123456789_-abcdefghijk"_s,
                       LuneKeychainAccessMode::userInitiated);
        },
        [&] { vault.clear(LuneKeychainAccessMode::silent); }};
    for (const auto& operation : operations) {
        try {
            static int argc = 1;
            static char name[] = "keyring_tests";
            static char* argv[] = {name, nullptr};
            static QCoreApplication application(argc, argv);
            auto result = std::async(std::launch::async, operation);
            while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
                QCoreApplication::processEvents();
            result.get();
            ADD_FAILURE() << "no error without a Secret Service";
        } catch (const DeepSeekHarnessConnectionVaultError& error) {
            EXPECT_EQ(error.reason(), DeepSeekHarnessConnectionVaultError::Case::unavailable);
        }
    }
}

} // namespace
} // namespace ferrolune
