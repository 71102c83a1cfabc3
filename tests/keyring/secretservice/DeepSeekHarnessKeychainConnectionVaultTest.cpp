#include "core/harness/DeepSeekHarnessKeychainConnectionVault.h"

#include "core/harness/DeepSeekHarnessConnectionVaultError.h"
#include "core/harness/DeepSeekHarnessServiceError.h"
#include "core/harness/LuneKeychainAccess.h"
#include "platform/SecretServiceKeychain.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <future>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace ferrolune {
namespace {

using VaultCase = DeepSeekHarnessConnectionVaultError::Case;
const QString launchURL = u"http://127.0.0.1:8765/?token=abcdefghijABCDEFGHIJ0123456789_-abcdefghijk"_s;

// Keyring calls block; like the controller, the tests make them on a worker thread.
template <typename Work> auto offMain(Work work)
{
    // The bus connection wants an application object.
    static int argc = 1;
    static char name[] = "keyring_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* application =
        QCoreApplication::instance() != nullptr ? nullptr : new QCoreApplication(argc, argv);
    (void)application;
    // The keyring answers through the main thread, which keeps turning while the worker waits.
    auto result = std::async(std::launch::async, work);
    while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return result.get();
}

std::optional<VaultCase> vaultFailure(const std::function<void()>& work)
{
    try {
        offMain(work);
    } catch (const DeepSeekHarnessConnectionVaultError& error) {
        return error.reason();
    }
    return std::nullopt;
}

class KeychainVaultTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        offMain([this] { vault.clear(LuneKeychainAccessMode::userInitiated); });
    }

    SecretServiceKeychain item() const { return SecretServiceKeychain(vault.service(), vault.account()); }

    DeepSeekHarnessKeychainConnectionVault vault{u"org.example.ferrolune-test"_s};
};

TEST_F(KeychainVaultTest, savedUrlComesBackByteForByteAndClearForgetsIt)
{
    const QString spaced = u"  dsh web: "_s + launchURL + u" "_s;
    for (const QString& url : {launchURL, spaced}) {
        offMain([&] { vault.save(url, LuneKeychainAccessMode::silent); });
        EXPECT_EQ(offMain([&] { return vault.load(LuneKeychainAccessMode::silent); }), url);
    }
    offMain([&] { vault.clear(LuneKeychainAccessMode::silent); });
    EXPECT_EQ(offMain([&] { return vault.load(LuneKeychainAccessMode::silent); }), std::nullopt);
    // Clearing nothing is no failure.
    EXPECT_EQ(vaultFailure([&] { vault.clear(LuneKeychainAccessMode::userInitiated); }), std::nullopt);
}

TEST_F(KeychainVaultTest, rejectedUrlCreatesNothing)
{
    EXPECT_THROW(offMain([&] { vault.save(u"https://example.com/"_s, LuneKeychainAccessMode::silent); }),
                 DeepSeekHarnessServiceError);
    EXPECT_EQ(offMain([&] { return item().read().status; }), SecretServiceKeychain::Status::notFound);
}

TEST_F(KeychainVaultTest, unusableItemIsReportedAndKept)
{
    const QByteArray tooLong = "http://127.0.0.1:8765/?token=abcdefghijABCDEFGHIJ0123456789_-abcdefghijk" +
                               QByteArray(4097 - 29 - 43, 'a');
    ASSERT_EQ(tooLong.size(), 4097);
    for (const QByteArray& planted :
         {tooLong, QByteArray("http://127.0.0.1:8765/?token=\xff\xfe"), QByteArray("https://example.com/")}) {
        ASSERT_EQ(offMain([&] { return item().write(planted); }), SecretServiceKeychain::Status::success);
        EXPECT_EQ(vaultFailure([&] { vault.load(LuneKeychainAccessMode::silent); }),
                  VaultCase::invalidSavedAddress);
        EXPECT_EQ(offMain([&] { return item().read().data; }), planted);
    }
}

TEST_F(KeychainVaultTest, lockedKeyringAnswersSilentCallsAtOnceWithoutPrompting)
{
    offMain([&] { vault.save(launchURL, LuneKeychainAccessMode::silent); });
    QDBusInterface service(u"org.freedesktop.secrets"_s, u"/org/freedesktop/secrets"_s,
                           u"org.freedesktop.Secret.Service"_s, QDBusConnection::sessionBus());
    const QDBusMessage locked =
        service.call(u"Lock"_s, QVariant::fromValue(QList<QDBusObjectPath>{
                                    QDBusObjectPath(u"/org/freedesktop/secrets/aliases/default"_s)}));
    ASSERT_NE(locked.type(), QDBusMessage::ErrorMessage) << locked.errorMessage().toStdString();
    EXPECT_EQ(vaultFailure([&] { vault.load(LuneKeychainAccessMode::silent); }),
              VaultCase::authorizationRequired);
    EXPECT_EQ(vaultFailure([&] { vault.clear(LuneKeychainAccessMode::silent); }),
              VaultCase::authorizationRequired);
    // The gate put the prompt switch back.
    EXPECT_TRUE(LuneKeychainAccess::promptsAllowed().load());
}

TEST(KeychainVaultIdentifierTest, identifiersFollowTheNamingRules)
{
    const QString label = QString(u'a').repeated(60);
    const QString exactly200 = label + u'.' + label + u'.' + label + u'.' + QString(u'b').repeated(17);
    ASSERT_EQ(exactly200.toUtf8().size(), 200);
    struct Case
    {
        QString identifier;
        bool accepted;
    };
    for (const Case& each :
         {Case{u"org.example.app"_s, true}, Case{exactly200, true}, Case{exactly200 + u'b', false},
          Case{u"single"_s, false}, Case{u"org..example"_s, false}, Case{u"org.ex_ample"_s, false},
          Case{u"org.exämple"_s, false}, Case{u""_s, false}, Case{u"-org.example-.-"_s, true},
          Case{u".org.example"_s, false}}) {
        try {
            const DeepSeekHarnessKeychainConnectionVault vault(each.identifier);
            EXPECT_TRUE(each.accepted) << each.identifier.toStdString();
            EXPECT_EQ(vault.service(), each.identifier + u".dsh-connection.v1"_s);
            EXPECT_EQ(vault.account(), u"launch-url"_s);
        } catch (const DeepSeekHarnessConnectionVaultError& error) {
            EXPECT_FALSE(each.accepted) << each.identifier.toStdString();
            EXPECT_EQ(error.reason(), VaultCase::unavailable);
        }
    }
}

} // namespace
} // namespace ferrolune
