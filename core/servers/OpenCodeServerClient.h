#pragma once

#include "core/json/JsonText.h"
#include "core/model/TaskCancellation.h"
#include "core/servers/OpenCodeServerProtocol.h"
#include "core/servers/OpenCodeServerSnapshot.h"
#include "core/servers/OpenCodeServerTransport.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace ferrolune {

// Reads, with GET requests only, the recent sessions and live phases of an OpenCode server on
// the loopback interface. Immutable; copies share their client id, a new client never does.
class OpenCodeServerClient final
{
public:
    // Throws OpenCodeServerError(invalidAddress) for an address other than a loopback HTTP URL
    // with a port and no path, or an over-long password or one holding NUL.
    OpenCodeServerClient(const QString& address, OpenCodeServerProtocol dialect, const QString& password,
                         std::shared_ptr<OpenCodeServerTransport> transport);

    // Two requests while the previous listing may be reused, three otherwise. Throws
    // OpenCodeServerError or Cancelled; a failure yields nothing partial.
    QCoro::Task<OpenCodeServerSnapshot> snapshot(std::optional<OpenCodeServerSnapshot> reusing, double uptime,
                                                 QPointer<TaskCancellation> cancellation = {}) const;

    const QUrl& base() const { return m_base; }
    OpenCodeServerProtocol dialect() const { return m_dialect; }
    const std::optional<QByteArray>& authorization() const { return m_authorization; }
    QUuid clientID() const { return m_clientID; }

    // The prefix of the ids of the sessions a server lists.
    static inline const QString sessionIDPrefix = QStringLiteral("opencode-official-");
    // The prefix and the SHA-256 of the address text, a line feed and the server's id.
    static QString sessionID(const QString& baseText, const QString& sourceID);

    static constexpr qsizetype bodyLimit = 1048576;
    static constexpr qsizetype listingLimit = 100;
    static constexpr qsizetype statusLimit = 4096;
    static constexpr double listingLifetime = 60;

private:
    static QCoro::Task<OpenCodeServerSnapshot> read(OpenCodeServerClient self,
                                                    std::optional<OpenCodeServerSnapshot> reusing,
                                                    double uptime, QPointer<TaskCancellation> cancellation);
    static QCoro::Task<Json> request(OpenCodeServerClient self, QString path, bool listing,
                                     QPointer<TaskCancellation> cancellation);
    OpenCodeServerSnapshot::Directory directory(const Json& listing, double uptime) const;

    QString m_baseText;
    QUrl m_base;
    OpenCodeServerProtocol m_dialect;
    std::optional<QByteArray> m_authorization;
    std::shared_ptr<OpenCodeServerTransport> m_transport;
    QUuid m_clientID;
};

} // namespace ferrolune
