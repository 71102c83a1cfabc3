#include "platform/SecretServiceKeychain.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QEventLoop>
#include <QThread>
#include <functional>
#include <future>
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

// Runs a job to its end and hands it to `collect`. The Secret Service client answers through
// the main thread's GLib context, so the job runs there while the calling worker waits.
void runToEnd(QKeychain::Job* job, const std::function<void(QKeychain::Job&)>& collect)
{
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || QThread::currentThread() == application->thread()) {
        job->setAutoDelete(false);
        QEventLoop loop;
        QObject::connect(job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
        job->start();
        loop.exec();
        collect(*job);
        delete job;
        return;
    }
    std::promise<void> finished;
    job->moveToThread(application->thread());
    QObject::connect(job, &QKeychain::Job::finished, job, [&](QKeychain::Job* done) {
        collect(*done);
        finished.set_value();
    });
    QMetaObject::invokeMethod(
        job, [job] { job->start(); }, Qt::QueuedConnection);
    finished.get_future().wait();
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
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(m_account);
    ReadResult result;
    runToEnd(job, [&](QKeychain::Job& done) {
        result = {statusOf(done), static_cast<QKeychain::ReadPasswordJob&>(done).binaryData()};
    });
    return result;
}

SecretServiceKeychain::Status SecretServiceKeychain::write(const QByteArray& data) const
{
    if (const Status status = reachable(); status != Status::success)
        return status;
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(m_account);
    job->setBinaryData(data);
    Status status = Status::failed;
    runToEnd(job, [&](QKeychain::Job& done) { status = statusOf(done); });
    return status;
}

SecretServiceKeychain::Status SecretServiceKeychain::remove() const
{
    if (const Status status = reachable(); status != Status::success)
        return status;
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(m_account);
    Status status = Status::failed;
    runToEnd(job, [&](QKeychain::Job& done) { status = statusOf(done); });
    return status;
}

} // namespace ferrolune
