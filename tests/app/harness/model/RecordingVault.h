#pragma once

#include "core/harness/DeepSeekHarnessConnectionVault.h"
#include "core/harness/DeepSeekHarnessConnectionVaultError.h"

#include <condition_variable>
#include <mutex>

namespace ferrolune::test {

// A vault in memory that records each call's access mode and fails or blocks when told to.
class RecordingVault final : public DeepSeekHarnessConnectionVault
{
public:
    std::optional<QString> load(LuneKeychainAccessMode mode) const override
    {
        std::unique_lock lock(mutex);
        record(u"load", mode, lock);
        if (failLoad)
            throw DeepSeekHarnessConnectionVaultError(DeepSeekHarnessConnectionVaultError::Case::unavailable);
        return saved;
    }
    void save(const QString& url, LuneKeychainAccessMode mode) const override
    {
        std::unique_lock lock(mutex);
        record(u"save", mode, lock);
        if (failSave)
            throw DeepSeekHarnessConnectionVaultError(DeepSeekHarnessConnectionVaultError::Case::unavailable);
        saved = url;
    }
    void clear(LuneKeychainAccessMode mode) const override
    {
        std::unique_lock lock(mutex);
        record(u"clear", mode, lock);
        if (failClear)
            throw DeepSeekHarnessConnectionVaultError(DeepSeekHarnessConnectionVaultError::Case::unavailable);
        saved.reset();
    }

    void setBlocked(bool value)
    {
        {
            std::lock_guard lock(mutex);
            blocked = value;
        }
        released.notify_all();
    }
    QStringList calls() const
    {
        std::lock_guard lock(mutex);
        return m_calls;
    }

    mutable std::mutex mutex;
    mutable std::optional<QString> saved;
    bool failLoad = false;
    bool failSave = false;
    bool failClear = false;

private:
    void record(QStringView name, LuneKeychainAccessMode mode, std::unique_lock<std::mutex>& lock) const
    {
        m_calls.append(name.toString() + (mode == LuneKeychainAccessMode::silent ? QStringLiteral(" silent")
                                                                                 : QStringLiteral(" user")));
        released.wait(lock, [this] { return !blocked; });
    }

    bool blocked = false;
    mutable std::condition_variable released;
    mutable QStringList m_calls;
};

} // namespace ferrolune::test
