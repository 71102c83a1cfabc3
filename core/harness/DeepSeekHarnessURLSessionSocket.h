#pragma once

#include "core/harness/DeepSeekHarnessServiceSocket.h"
#include "core/model/TaskCancellation.h"

#include <QElapsedTimer>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWebSocket>
#include <chrono>
#include <memory>

namespace ferrolune {

// The dsh multiplexer WebSocket, only ever pinged: it closes itself (code 1001) on a missed
// pong, and for good as soon as the service sends anything, floods it with control frames
// (pings it must answer, pongs it never asked for) or the connection drops.
class DeepSeekHarnessURLSessionSocket final : public QObject, public DeepSeekHarnessServiceSocket
{
    Q_OBJECT

public:
    struct Timeouts
    {
        // Wait for the opening handshake, and for each pong.
        std::chrono::milliseconds pong{8000};
        std::chrono::milliseconds lifetime{std::chrono::hours(24 * 7)};
    };

    // Opens the socket with the request's headers and returns it once it answered a first
    // check. Throws DeepSeekHarnessServiceError(connectionFailed) or Cancelled.
    static QCoro::Task<std::shared_ptr<DeepSeekHarnessServiceSocket>>
    open(QNetworkRequest request, Timeouts timeouts, QPointer<TaskCancellation> cancellation);

    ~DeepSeekHarnessURLSessionSocket() override;
    Q_DISABLE_COPY_MOVE(DeepSeekHarnessURLSessionSocket)

    // notConnected once closed; connectionFailed when no pong came in time.
    QCoro::Task<void> check() override;
    QCoro::Task<void> close() override;

Q_SIGNALS:
    // A wait of open() or check() came to its end: see m_outcome.
    void settled();

private:
    enum class Outcome
    {
        waiting,
        answered,
        timedOut,
        dropped,
        cancelled,
    };

    explicit DeepSeekHarnessURLSessionSocket(Timeouts timeouts);
    QCoro::Task<void> awaitOutcome();
    void settle(Outcome outcome);
    void closeNow();
    void observeClosure();
    // Counts a control frame the service sent unasked; a flood of them closes the socket.
    void noteUnaskedControlFrame();
    void noteWritten(qint64 bytes);

    Timeouts m_timeouts;
    QWebSocket m_socket;
    QTimer m_wait;
    QTimer m_lifetime;
    Outcome m_outcome = Outcome::waiting;
    bool m_closed = false;
    // Closed for a flood of control frames: checks fail instead of finding it closed.
    bool m_flooded = false;
    // Bytes of our own pings not yet reported written; anything beyond answers a ping.
    qint64 m_ownBytes = 0;
    QElapsedTimer m_controlWindow;
    int m_controlFrames = 0;
};

} // namespace ferrolune
