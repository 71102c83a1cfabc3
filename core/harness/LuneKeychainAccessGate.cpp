#include "core/harness/LuneKeychainAccessGate.h"

#include <algorithm>
#include <chrono>

namespace ferrolune {

LuneKeychainAccessGate::LuneKeychainAccessGate(double interactiveWait, IsMainThread isMainThread,
                                               ReadFlag readInteractionAllowed, SetFlag setInteractionAllowed)
    : m_readInteractionAllowed(std::move(readInteractionAllowed)),
      m_setInteractionAllowed(std::move(setInteractionAllowed)), m_isMainThread(std::move(isMainThread)),
      m_maximumWaitNanoseconds(static_cast<std::uint64_t>(std::max(0.0, interactiveWait) * 1e9))
{}

LuneKeychainAccessGate::Counters LuneKeychainAccessGate::counters() const
{
    std::lock_guard lock(m_mutex);
    return {m_silentOperations, m_silentLoginOperations, m_interactive};
}

void LuneKeychainAccessGate::enter(LuneKeychainBackend backend, LuneKeychainAccessMode mode)
{
    std::unique_lock lock(m_mutex);
    if (mode == LuneKeychainAccessMode::userInitiated)
        enterInteractive(lock, backend);
    else
        enterSilent(backend);
}

bool LuneKeychainAccessGate::switchFlag(bool value)
{
    const bool previous = m_readInteractionAllowed();
    try {
        m_setInteractionAllowed(value);
    } catch (...) {
        try {
            m_setInteractionAllowed(previous);
        } catch (...) {
        }
        throw;
    }
    return previous;
}

void LuneKeychainAccessGate::enterInteractive(std::unique_lock<std::mutex>& lock, LuneKeychainBackend backend)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto limit = std::chrono::nanoseconds(m_maximumWaitNanoseconds);
    while (m_interactive || m_silentOperations > 0) {
        // On the main thread it enters at once or fails at once.
        if (m_isMainThread())
            throw Failure(Failure::Case::busy);
        const auto elapsed = Clock::now() - start;
        if (elapsed >= limit)
            throw Failure(Failure::Case::busy);
        const auto slice = std::min<Clock::duration>(std::chrono::milliseconds(50), limit - elapsed);
        m_condition.wait_for(lock, slice);
    }
    std::optional<bool> previous;
    if (backend == LuneKeychainBackend::loginKeychain)
        previous = switchFlag(true);
    m_interactivePreviousFlag = previous;
    m_interactive = true;
}

void LuneKeychainAccessGate::enterSilent(LuneKeychainBackend backend)
{
    if (m_interactive)
        throw Failure(Failure::Case::interactiveAccessInProgress);
    if (backend == LuneKeychainBackend::loginKeychain) {
        if (m_silentLoginOperations == 0)
            m_silentPreviousFlag = switchFlag(false);
        ++m_silentLoginOperations;
    }
    ++m_silentOperations;
}

void LuneKeychainAccessGate::leave(LuneKeychainBackend backend, LuneKeychainAccessMode mode)
{
    std::unique_lock lock(m_mutex);
    const auto restore = [this](std::optional<bool>& saved) {
        if (saved) {
            try {
                m_setInteractionAllowed(*saved);
            } catch (...) {
            }
        }
        saved.reset();
    };
    if (mode == LuneKeychainAccessMode::userInitiated) {
        restore(m_interactivePreviousFlag);
        m_interactive = false;
    } else {
        // An unpaired leave must not drive the counters below zero or drop a saved flag early.
        m_silentOperations = std::max(0, m_silentOperations - 1);
        if (backend == LuneKeychainBackend::loginKeychain && m_silentLoginOperations > 0) {
            --m_silentLoginOperations;
            if (m_silentLoginOperations == 0)
                restore(m_silentPreviousFlag);
        }
    }
    m_condition.notify_all();
}

} // namespace ferrolune
