#include "platform/SecretServiceKeychain.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QEventLoop>
#include <qt6keychain/keychain.h>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

SecretServiceKeychain::Status statusOf(const QKeychain::Job& job)
{
    switch (job.error()) {
    case QKeychain::NoError:
        return SecretServiceKeychain::Status::success;
    case QKeychain::EntryNotFound:
        return SecretServiceKeychain::Status::notFound;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return SecretServiceKeychain::Status::authorizationRequired;
    default:
        return SecretServiceKeychain::Status::failed;
    }
}

// Runs a job to its end on the calling thread.
void runToEnd(QKeychain::Job& job)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
}

} // namespace

SecretServiceKeychain::SecretServiceKeychain(QString service, QString account)
    : m_service(std::move(service)), m_account(std::move(account))
{}

std::atomic<bool>& SecretServiceKeychain::promptsAllowed()
{
    static std::atomic<bool> allowed{true};
    return allowed;
}

SecretServiceKeychain::Status SecretServiceKeychain::reachable()
{
    const QString name = u"org.freedesktop.secrets"_s;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return Status::failed;
    // Without the service QtKeychain could fall back to a file; we refuse that.
    const QDBusReply<bool> registered = bus.interface()->isServiceRegistered(name);
    const QDBusReply<QStringList> activatable = bus.interface()->call(u"ListActivatableNames"_s);
    if (!(registered.isValid() && registered.value()) &&
        !(activatable.isValid() && activatable.value().contains(name)))
        return Status::failed;
    if (promptsAllowed().load())
        return Status::success;
    QDBusInterface properties(name, u"/org/freedesktop/secrets/aliases/default"_s,
                              u"org.freedesktop.DBus.Properties"_s, bus);
    const QDBusReply<QDBusVariant> locked =
        properties.call(u"Get"_s, u"org.freedesktop.Secret.Collection"_s, u"Locked"_s);
    if (!locked.isValid())
        return Status::failed;
    return locked.value().variant().toBool() ? Status::authorizationRequired : Status::success;
}

SecretServiceKeychain::ReadResult SecretServiceKeychain::read() const
{
    if (const Status status = reachable(); status != Status::success)
        return {status, {}};
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(m_account);
    runToEnd(job);
    return {statusOf(job), job.binaryData()};
}

SecretServiceKeychain::Status SecretServiceKeychain::write(const QByteArray& data) const
{
    if (const Status status = reachable(); status != Status::success)
        return status;
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(m_account);
    job.setBinaryData(data);
    runToEnd(job);
    return statusOf(job);
}

SecretServiceKeychain::Status SecretServiceKeychain::remove() const
{
    if (const Status status = reachable(); status != Status::success)
        return status;
    QKeychain::DeletePasswordJob job(m_service);
    job.setKey(m_account);
    runToEnd(job);
    return statusOf(job);
}

} // namespace ferrolune
