#pragma once

#include "core/harness/LuneKeychainAccessMode.h"

#include <QString>
#include <optional>

namespace ferrolune {

// Where the launch URL of the dsh connection is kept across restarts. Every call blocks
// (keyring and gate): run it off the main thread.
class DeepSeekHarnessConnectionVault
{
public:
    virtual ~DeepSeekHarnessConnectionVault() = default;

    // Nothing when no URL is saved.
    virtual std::optional<QString> load(LuneKeychainAccessMode accessMode) const = 0;
    // Replaces any saved URL.
    virtual void save(const QString& launchURL, LuneKeychainAccessMode accessMode) const = 0;
    virtual void clear(LuneKeychainAccessMode accessMode) const = 0;
};

} // namespace ferrolune
