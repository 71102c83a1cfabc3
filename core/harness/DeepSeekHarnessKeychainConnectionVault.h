#pragma once

#include "core/harness/DeepSeekHarnessConnectionVault.h"
#include "core/harness/LuneKeychainAccessGate.h"

namespace ferrolune {

// The dsh launch URL as one secret of the user's keyring, reached through the shared gate.
// It only stores URLs the service accepts and only hands back URLs it would accept.
class DeepSeekHarnessKeychainConnectionVault final : public DeepSeekHarnessConnectionVault
{
public:
    static constexpr qsizetype maximumIdentifierBytes = 200;
    static constexpr qsizetype maximumItemBytes = 4096;

    // Throws DeepSeekHarnessConnectionVaultError(unavailable) for an unusable identifier.
    // `gate` defaults to the process's shared one.
    explicit DeepSeekHarnessKeychainConnectionVault(const QString& bundleIdentifier,
                                                    LuneKeychainAccessGate* gate = nullptr);

    std::optional<QString> load(LuneKeychainAccessMode accessMode) const override;
    // Throws the service's invalidLaunchURL before touching the keyring.
    void save(const QString& launchURL, LuneKeychainAccessMode accessMode) const override;
    void clear(LuneKeychainAccessMode accessMode) const override;

    const QString& service() const { return m_service; }
    const QString& account() const { return m_account; }

    // Whether the service would accept the text as a launch URL (no network use).
    static bool acceptable(const QString& launchURL);

private:
    LuneKeychainAccessGate& gate() const;

    QString m_service;
    QString m_account;
    LuneKeychainAccessGate* m_gate;
};

} // namespace ferrolune
