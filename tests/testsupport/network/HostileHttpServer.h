#pragma once

#include <QByteArray>
#include <QSslConfiguration>
#include <QThread>
#include <optional>

namespace ferrolune::loopback {

class HostileHttpWorker;

// A peer on 127.0.0.1 (over TLS when given a configuration) that answers every request with a
// fixed head and then floods: an endless body, or a header line that never ends. It writes as
// fast as the client reads and stops after `floodLimit` bytes or when the client leaves.
class HostileHttpServer final
{
public:
    enum class Flood
    {
        body,        // raw bytes after the head
        chunkedBody, // 64 KiB chunks after the head
        headerLine,  // the head's last header line goes on forever (the head has no blank line)
    };

    static constexpr qint64 floodLimit = 256LL * 1024 * 1024;

    HostileHttpServer(QByteArray head, Flood flood, std::optional<QSslConfiguration> tls = std::nullopt);
    ~HostileHttpServer();
    HostileHttpServer(const HostileHttpServer&) = delete;
    HostileHttpServer& operator=(const HostileHttpServer&) = delete;

    QByteArray origin() const;

private:
    QThread m_thread;
    HostileHttpWorker* m_worker = nullptr;
    quint16 m_port = 0;
    bool m_tls = false;
};

} // namespace ferrolune::loopback
