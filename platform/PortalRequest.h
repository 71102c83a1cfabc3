#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <functional>

class QDBusPendingCall;

namespace ferrolune {

// One call of a desktop portal method that answers later through the Response signal of a
// Request object. It listens at the path the portal will use before the call goes out, so an
// answer sent ahead of the method's reply is not missed. Either callback runs once, on the
// thread of the bus connection's receiver; the request then deletes itself.
class PortalRequest final : public QObject
{
    Q_OBJECT

public:
    // The portal's response code (0 success, 1 cancelled by the user, 2 other) and its results.
    using Answer = std::function<void(std::uint32_t code, const QVariantMap& results)>;
    // The D-Bus error name of a call that failed outright.
    using Error = std::function<void(const QString& errorName)>;

    static const QString service;
    static const QString objectPath;

    // Calls `method` of `interface` on the portal with `arguments` followed by `options`, into
    // which it puts a fresh handle_token.
    static void send(QDBusConnection bus, const QString& interface, const QString& method,
                     QVariantList arguments, QVariantMap options, Answer answer, Error error,
                     QObject* parent);
    // Errors that mean nobody offers the interface, as opposed to a portal that said no.
    static bool meansNoPortal(const QString& errorName);

    ~PortalRequest() override;
    Q_DISABLE_COPY_MOVE(PortalRequest)

private Q_SLOTS:
    void onResponse(const QDBusMessage& message);

private:
    PortalRequest(QDBusConnection bus, QString path, Answer answer, Error error, QObject* parent);

    void watch(const QDBusPendingCall& call);
    void listen(QString path);
    void stopListening();
    void finish();

    QDBusConnection m_bus;
    QString m_path;
    Answer m_answer;
    Error m_error;
    bool m_done = false;
};

} // namespace ferrolune
