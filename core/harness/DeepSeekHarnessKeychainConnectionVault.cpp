#include "core/harness/DeepSeekHarnessKeychainConnectionVault.h"

#include "core/harness/DeepSeekHarnessConnectionVaultError.h"
#include "core/harness/DeepSeekHarnessService.h"
#include "core/harness/DeepSeekHarnessURLSessionTransport.h"
#include "core/harness/LuneKeychainAccess.h"
#include "platform/SecretServiceKeychain.h"

#include <QRegularExpression>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

using Status = SecretServiceKeychain::Status;

// The keyring's verdict as the gate's callers see it.
void validate(Status status, bool allowingNotFound)
{
    if (status == Status::success || (status == Status::notFound && allowingNotFound))
        return;
    throw LuneKeychainAccessError(status == Status::authorizationRequired
                                      ? LuneKeychainAccessError::Case::authorizationRequired
                                      : LuneKeychainAccessError::Case::unavailable);
}

// Gate and keyring refusals in the vault's own words; its own errors pass unchanged.
template <typename Operation> auto translated(Operation&& operation)
{
    try {
        return operation();
    } catch (const LuneKeychainAccessError& error) {
        throw DeepSeekHarnessConnectionVaultError(
            error.reason() == LuneKeychainAccessError::Case::authorizationRequired
                ? DeepSeekHarnessConnectionVaultError::Case::authorizationRequired
                : DeepSeekHarnessConnectionVaultError::Case::unavailable);
    }
}

} // namespace

DeepSeekHarnessKeychainConnectionVault::DeepSeekHarnessKeychainConnectionVault(
    const QString& bundleIdentifier, LuneKeychainAccessGate* gate)
    : m_gate(gate)
{
    static const QRegularExpression pattern(u"^[A-Za-z0-9-]+(?:\\.[A-Za-z0-9-]+)+$"_s);
    const QByteArray bytes = bundleIdentifier.toUtf8();
    const bool allowedBytes = std::all_of(bytes.cbegin(), bytes.cend(), [](char byte) {
        return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
               byte == '-' || byte == '.';
    });
    if (bytes.isEmpty() || bytes.size() > maximumIdentifierBytes || !allowedBytes ||
        !pattern.match(bundleIdentifier).hasMatch())
        throw DeepSeekHarnessConnectionVaultError(DeepSeekHarnessConnectionVaultError::Case::unavailable);
    m_service = bundleIdentifier + u".dsh-connection.v1"_s;
    m_account = u"launch-url"_s;
}

LuneKeychainAccessGate& DeepSeekHarnessKeychainConnectionVault::gate() const
{
    return m_gate != nullptr ? *m_gate : LuneKeychainAccess::gate();
}

bool DeepSeekHarnessKeychainConnectionVault::acceptable(const QString& launchURL)
{
    try {
        DeepSeekHarnessService(launchURL, std::make_unique<DeepSeekHarnessURLSessionTransport>());
        return true;
    } catch (const DeepSeekHarnessServiceError&) {
        return false;
    }
}

std::optional<QString> DeepSeekHarnessKeychainConnectionVault::load(LuneKeychainAccessMode accessMode) const
{
    return translated([&]() -> std::optional<QString> {
        const auto result =
            LuneKeychainAccess::withGate(gate(), LuneKeychainBackend::loginKeychain, accessMode,
                                         [&] { return SecretServiceKeychain(m_service, m_account).read(); });
        if (result.status == Status::notFound)
            return std::nullopt;
        validate(result.status, false);
        // A broken item stays where it is: it is the user's record, not ours to drop.
        const auto invalid = [] {
            return DeepSeekHarnessConnectionVaultError(
                DeepSeekHarnessConnectionVaultError::Case::invalidSavedAddress);
        };
        if (result.data.size() > maximumItemBytes)
            throw invalid();
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(result.data);
        if (decoder.hasError() || !acceptable(text))
            throw invalid();
        return text;
    });
}

void DeepSeekHarnessKeychainConnectionVault::save(const QString& launchURL,
                                                  LuneKeychainAccessMode accessMode) const
{
    DeepSeekHarnessService(launchURL, std::make_unique<DeepSeekHarnessURLSessionTransport>());
    const QByteArray data = launchURL.toUtf8();
    translated([&] {
        const Status status =
            LuneKeychainAccess::withGate(gate(), LuneKeychainBackend::loginKeychain, accessMode, [&] {
                return SecretServiceKeychain(m_service, m_account).write(data);
            });
        validate(status, false);
    });
}

void DeepSeekHarnessKeychainConnectionVault::clear(LuneKeychainAccessMode accessMode) const
{
    translated([&] {
        const Status status =
            LuneKeychainAccess::withGate(gate(), LuneKeychainBackend::loginKeychain, accessMode, [&] {
                return SecretServiceKeychain(m_service, m_account).remove();
            });
        validate(status, true);
    });
}

} // namespace ferrolune
