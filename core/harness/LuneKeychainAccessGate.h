#pragma once

#include "core/harness/LuneKeychainAccessMode.h"
#include "hooksupport/TypedError.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

namespace ferrolune {

enum class LuneKeychainAccessGateFailureCase
{
    interactiveAccessInProgress,
    busy,
};

template <> struct EnumNames<LuneKeychainAccessGateFailureCase>
{
    static constexpr std::array<std::string_view, 2> names{"interactiveAccessInProgress", "busy"};
};

// Keeps silent keyring operations and a prompting one apart, so that two operations never
// fight over the process-wide "prompts allowed" switch. Any number of silent operations may
// be inside at once; a user-initiated one only alone.
class LuneKeychainAccessGate final
{
public:
    class Failure final : public TypedError<LuneKeychainAccessGateFailureCase>
    {
    public:
        using TypedError::TypedError;
    };

    using ReadFlag = std::function<bool()>;
    using SetFlag = std::function<void(bool)>;
    using IsMainThread = std::function<bool()>;

    // `interactiveWait` in seconds. The flag functions throw LuneKeychainAccessError.
    LuneKeychainAccessGate(double interactiveWait, IsMainThread isMainThread, ReadFlag readInteractionAllowed,
                           SetFlag setInteractionAllowed);
    LuneKeychainAccessGate(const LuneKeychainAccessGate&) = delete;
    LuneKeychainAccessGate& operator=(const LuneKeychainAccessGate&) = delete;

    // Runs `operation` inside the gate; leaves it whether the operation returns or throws.
    template <typename Operation>
    auto run(LuneKeychainBackend backend, LuneKeychainAccessMode mode, Operation&& operation)
    {
        enter(backend, mode);
        struct Leave
        {
            LuneKeychainAccessGate& gate;
            LuneKeychainBackend backend;
            LuneKeychainAccessMode mode;
            ~Leave() { gate.leave(backend, mode); }
        } leave{*this, backend, mode};
        return operation();
    }

    struct Counters
    {
        int silentOperations = 0;
        int silentLoginOperations = 0;
        bool interactive = false;
    };
    Counters counters() const;

private:
    void enter(LuneKeychainBackend backend, LuneKeychainAccessMode mode);
    void leave(LuneKeychainBackend backend, LuneKeychainAccessMode mode);
    void enterInteractive(std::unique_lock<std::mutex>& lock, LuneKeychainBackend backend);
    void enterSilent(LuneKeychainBackend backend);
    // Reads the flag and sets it to `value`; on failure puts back what it read and rethrows.
    bool switchFlag(bool value);

    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    ReadFlag m_readInteractionAllowed;
    SetFlag m_setInteractionAllowed;
    IsMainThread m_isMainThread;
    std::uint64_t m_maximumWaitNanoseconds;
    int m_silentOperations = 0;
    int m_silentLoginOperations = 0;
    std::optional<bool> m_silentPreviousFlag;
    bool m_interactive = false;
    std::optional<bool> m_interactivePreviousFlag;
};

} // namespace ferrolune
