#pragma once

#include "core/network/BoundedHttpRequest.h"
#include "core/network/HttpResponseParser.h"

#include <QObject>
#include <QTimer>
#include <exception>
#include <memory>

class QTcpSocket;

namespace ferrolune {

// One request and its answer over a connection of its own (TLS for https), read in pieces
// no larger than the socket's bounded buffer, so every status (authentication challenges
// included) is judged on its head and held to the same cap.
class BoundedHttpExchange final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BoundedHttpExchange)

public:
    BoundedHttpExchange(QNetworkRequest request, QByteArray method, QByteArray body,
                        BoundedHttpRequest::Limits limits, BoundedHttpRequest::HeadCheck headCheck);
    ~BoundedHttpExchange() override;

    void start();
    // Ends the exchange with `error` unless it already ended.
    void fail(std::exception_ptr error);
    bool isFinished() const { return m_finished; }
    // The answer, or rethrows why there is none. Only once finished.
    BoundedHttpResponse takeResponse();

signals:
    void finished();

private:
    void sendRequest();
    void readAvailable();
    void judgeHead();
    void peerClosed();
    void socketFailed();
    void complete();
    void end();
    void touch();

    QNetworkRequest m_request;
    QByteArray m_method;
    QByteArray m_body;
    BoundedHttpRequest::Limits m_limits;
    BoundedHttpRequest::HeadCheck m_headCheck;
    HttpResponseParser m_parser;
    std::unique_ptr<QTcpSocket> m_socket;
    QTimer m_idle;
    QTimer m_total;
    bool m_finished = false;
    std::exception_ptr m_failure;
    BoundedHttpResponse m_response;
};

} // namespace ferrolune
