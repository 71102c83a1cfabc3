#include "core/harness/LuneKeychainAccess.h"

#include "platform/SecretServiceKeychain.h"

#include <QCoreApplication>
#include <QThread>

namespace ferrolune {

LuneKeychainAccessGate& LuneKeychainAccess::gate()
{
    static LuneKeychainAccessGate shared(
        0.25,
        [] {
            const QCoreApplication* application = QCoreApplication::instance();
            return application != nullptr && QThread::currentThread() == application->thread();
        },
        [] { return promptsAllowed().load(); }, [](bool allowed) { promptsAllowed().store(allowed); });
    return shared;
}

std::atomic<bool>& LuneKeychainAccess::promptsAllowed()
{
    return SecretServiceKeychain::promptsAllowed();
}

LuneKeychainAuthentication LuneKeychainAccess::authentication(LuneKeychainAccessMode mode,
                                                              const QString& reason)
{
    return {mode == LuneKeychainAccessMode::silent, reason};
}

} // namespace ferrolune
