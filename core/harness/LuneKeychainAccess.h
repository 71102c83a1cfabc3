#pragma once

#include "core/harness/LuneKeychainAccessError.h"
#include "core/harness/LuneKeychainAccessGate.h"

#include <QString>
#include <atomic>

namespace ferrolune {

// What the keyring layer is told about one query: whether it may prompt, and why it asks.
struct LuneKeychainAuthentication
{
    bool interactionNotAllowed = true;
    QString localizedReason;
};

// The process's one keyring gate and the helpers every keyring user shares.
class LuneKeychainAccess final
{
public:
    LuneKeychainAccess() = delete;

    // Created on first use; its flag is the process-wide "prompts allowed" switch.
    static LuneKeychainAccessGate& gate();
    // The switch the Secret Service layer obeys.
    static std::atomic<bool>& promptsAllowed();

    // Runs one keyring operation inside the shared gate; gate refusals become
    // LuneKeychainAccessError.
    template <typename Operation>
    static auto withGate(LuneKeychainBackend backend, LuneKeychainAccessMode mode, Operation&& operation)
    {
        return withGate(gate(), backend, mode, std::forward<Operation>(operation));
    }
    template <typename Operation>
    static auto withGate(LuneKeychainAccessGate& gate, LuneKeychainBackend backend,
                         LuneKeychainAccessMode mode, Operation&& operation)
    {
        try {
            return gate.run(backend, mode, std::forward<Operation>(operation));
        } catch (const LuneKeychainAccessGate::Failure& failure) {
            throw LuneKeychainAccessError(
                failure.reason() == LuneKeychainAccessGate::Failure::Case::interactiveAccessInProgress
                    ? LuneKeychainAccessError::Case::authorizationRequired
                    : LuneKeychainAccessError::Case::unavailable);
        }
    }

    static LuneKeychainAuthentication authentication(LuneKeychainAccessMode mode, const QString& reason);
};

} // namespace ferrolune
