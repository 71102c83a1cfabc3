#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace ferrolune {

using namespace Qt::StringLiterals;

SingleInstance::SingleInstance(QDBusConnection bus, QObject* parent) : QObject(parent), m_bus(std::move(bus))
{}

SingleInstance::~SingleInstance()
{
    if (m_exported)
        m_bus.unregisterObject(objectPath);
    if (!m_busName.isEmpty())
        m_bus.unregisterService(m_busName);
}

QString SingleInstance::busName(const QString& bundleIdentifier, const QString& dataDirectory)
{
    const auto digest = QCryptographicHash::hash(dataDirectory.toUtf8(), QCryptographicHash::Sha256).toHex();
    return bundleIdentifier + u".Instance.d"_s + QString::fromLatin1(digest.left(32));
}

SingleInstance::Claim SingleInstance::claim(const QString& busName)
{
    if (!m_bus.isConnected() || m_bus.interface() == nullptr)
        return Claim::noBus;
    // Exported before the name is asked for, so a rival that sees the name can always reach it.
    if (!m_exported)
        m_exported = m_bus.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots);
    if (!m_exported)
        return Claim::noBus;

    const auto reply = m_bus.interface()->registerService(busName, QDBusConnectionInterface::DontQueueService,
                                                          QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid())
        return Claim::noBus;
    if (reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        m_busName = busName;
        return Claim::primary;
    }

    auto call = QDBusMessage::createMethodCall(busName, objectPath, u"app.ferrolune.Ferrolune.Instance"_s,
                                               u"Reopen"_s);
    // The winner may be busy starting; its answer does not change the outcome.
    m_bus.call(call, QDBus::Block, 5000);
    return Claim::secondary;
}

void SingleInstance::Reopen()
{
    Q_EMIT reopenRequested();
}

} // namespace ferrolune
