#pragma once

namespace ferrolune {

// Who started a keyring operation: the program itself must never prompt, a click may.
enum class LuneKeychainAccessMode
{
    silent,
    userInitiated,
};

// Which keyring an operation uses; only the login one obeys the prompt switch.
enum class LuneKeychainBackend
{
    dataProtection,
    loginKeychain,
};

} // namespace ferrolune
