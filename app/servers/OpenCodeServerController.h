#pragma once

#include "app/store/OpenCodeServerControllerInterface.h"
#include "app/store/StoreClock.h"
#include "core/servers/OpenCodeServerClient.h"

#include <memory>

namespace ferrolune {

// Connects to one local OpenCode server, polls it while the store wants live observation and
// publishes its version, sessions, live evidence and the text of the last failure.
class OpenCodeServerController final : public OpenCodeServerControllerInterface
{
    Q_OBJECT

public:
    // Each read's evidence lasts `evidenceLifetime`.
    OpenCodeServerController(std::shared_ptr<OpenCodeServerTransport> transport, StoreClock& clock,
                             QObject* parent = nullptr,
                             double evidenceLifetime = OpenCodeActivityEvidence::defaultLifetime);
    ~OpenCodeServerController() override;
    Q_DISABLE_COPY_MOVE(OpenCodeServerController)

    // A refused address only sets the error; a running connection goes on.
    void connectTo(const QString& address, OpenCodeServerProtocol dialect, const QString& password) override;
    void disconnect() override;
    void configure(bool active) override;

    QList<AgentSession> sessionRows() const override { return m_sessionRows; }
    bool enabled() const override { return m_enabled; }
    std::optional<QString> version() const override { return m_version; }
    bool versionVerified() const override { return m_versionVerified; }
    std::optional<QString> error() const override { return m_error; }
    std::optional<OpenCodeActivityEvidence> activityEvidence() const override { return m_activityEvidence; }

    // The user text (Chinese source) of any failure.
    static QString message(const std::exception_ptr& failure);

private:
    void start();
    void cancelPolling();
    void accept(const OpenCodeServerSnapshot& snapshot, Instant startedAt);
    bool markUnknown();
    bool current(quint64 generation) const;
    static QCoro::Task<void> poll(QPointer<OpenCodeServerController> self, OpenCodeServerClient client,
                                  quint64 generation, std::shared_ptr<TaskCancellation> cancellation);

    std::shared_ptr<OpenCodeServerTransport> m_transport;
    StoreClock& m_clock;
    double m_evidenceLifetime;
    std::optional<OpenCodeServerClient> m_client;
    bool m_enabled = false;
    std::optional<QString> m_version;
    bool m_versionVerified = true;
    std::optional<QString> m_error;
    QList<AgentSession> m_sessionRows;
    std::optional<OpenCodeActivityEvidence> m_activityEvidence;
    bool m_active = false;
    quint64 m_generation = 0;
    std::shared_ptr<TaskCancellation> m_cancellation;
};

} // namespace ferrolune
