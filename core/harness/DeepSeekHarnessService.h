#pragma once

#include "core/harness/DeepSeekHarnessServiceClient.h"
#include "core/harness/DeepSeekHarnessServiceError.h"
#include "core/harness/DeepSeekHarnessServiceRequest.h"
#include "core/harness/DeepSeekHarnessServiceResponse.h"
#include "core/harness/DeepSeekHarnessServiceTransport.h"
#include "core/json/Decimal.h"

#include <QObject>
#include <QUrl>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace ferrolune {

// The client of a local dsh web service: from a pasted launch URL it wins the authentication
// cookie, holds the multiplexer WebSocket as proof of life and asks two read-only questions,
// the session list and the balance. Lives on the main thread; connect, snapshot and balance
// never overlap (a second caller gets requestInProgress); close interrupts whatever runs.
class DeepSeekHarnessService final : public QObject, public DeepSeekHarnessServiceClient
{
    Q_OBJECT

public:
    static constexpr qint64 maximumLaunchURLBytes = 4096;
    static constexpr qint64 maximumResponseBytes = 2097152;
    static constexpr int maximumRows = 500;
    static constexpr qint64 maximumBalanceBytes = 262144;
    static constexpr int maximumWallets = 32;
    static constexpr qint64 maximumConnectBytes = 4096;

    // Throws DeepSeekHarnessServiceError(invalidLaunchURL) when the text is no launch URL.
    // Nothing touches the network here, so the controller also uses it to check a paste.
    DeepSeekHarnessService(const QString& launchURL,
                           std::unique_ptr<DeepSeekHarnessServiceTransport> transport,
                           QObject* parent = nullptr);
    ~DeepSeekHarnessService() override;
    Q_DISABLE_COPY_MOVE(DeepSeekHarnessService)

    QCoro::Task<void> connect() override;
    // The sessions without parent, origin or blank state, in the service's current format.
    QCoro::Task<QList<DeepSeekHarnessSessionState>> snapshot() override;
    QCoro::Task<DeepSeekHarnessBalance> balance() override;
    QCoro::Task<void> close() override;

    bool busy() const { return m_busy; }
    qint64 generation() const { return m_generation; }
    bool isConnected() const { return m_socket != nullptr && m_cookie.has_value(); }
    const QUrl& origin() const { return m_origin; }
    const QUrl& connectURL() const { return m_connectURL; }

    // Wire rules, free of state.
    // The pasted text trimmed, without a leading "dsh web:", the token's wrapping removed.
    static QString normalizeLaunchURL(const QString& text);
    // The "name=value" pair of an acceptable authentication cookie; throws invalidResponse.
    static QString cookie(const QString& setCookie, const QUrl& origin);
    // "dsh-auth-" and the digest of the origin's host string.
    static QString cookieName(const QUrl& origin);
    // The error a caller sees in place of `error`; `cancelled` when the operation was
    // interrupted meanwhile.
    static std::exception_ptr sanitized(std::exception_ptr error, bool cancelled);
    static DeepSeekHarnessServiceRequest request(const QUrl& url, const QByteArray& method);
    // A wallet's "balance" text as an exact number; throws invalidResponse.
    static Decimal amount(const QString& text);
    // The rows a session-list body keeps, or invalidResponse / responseTooLarge.
    static QList<DeepSeekHarnessSessionState> sessionStates(const DeepSeekHarnessServiceResponse& response,
                                                            const QString& rpcId);
    // The wallets a balance body gives, or the matching error.
    static QList<DeepSeekHarnessBalance::Wallet> wallets(const DeepSeekHarnessServiceResponse& response,
                                                         const QString& rpcId);
    static QByteArray listRequestBody(const QString& rpcId);
    static QByteArray balanceRequestBody(const QString& rpcId);

private:
    enum class Call
    {
        list,
        balance,
    };
    // Checks the reply of a call (final address, request id) and keeps its result.
    using Accept = std::function<void(const DeepSeekHarnessServiceResponse& reply, const QUrl& url,
                                      const QString& rpcId)>;

    // The frame both calls share: exclusivity, a ping before and after, the generation
    // checks, and which failures end the connection.
    QCoro::Task<void> call(Call which, Accept accept);
    QCoro::Task<DeepSeekHarnessServiceResponse> perform(DeepSeekHarnessServiceRequest request,
                                                        qint64 maximumBytes);
    QCoro::Task<std::shared_ptr<DeepSeekHarnessServiceSocket>>
    openSocket(DeepSeekHarnessServiceRequest request);
    // Throws Cancelled when close or a newer connect came in since `generation`.
    void checkpoint(qint64 generation) const;
    void validateConnectReply(const DeepSeekHarnessServiceResponse& response) const;
    static QList<DeepSeekHarnessSessionState>
    decodeSessionStates(const DeepSeekHarnessServiceResponse& response, const QString& rpcId);
    static QList<DeepSeekHarnessBalance::Wallet> decodeWallets(const DeepSeekHarnessServiceResponse& response,
                                                               const QString& rpcId);
    DeepSeekHarnessServiceRequest rpcRequest(const QString& path, const QByteArray& body) const;

    QUrl m_connectURL;
    QUrl m_origin;
    std::unique_ptr<DeepSeekHarnessServiceTransport> m_transport;
    std::shared_ptr<DeepSeekHarnessServiceSocket> m_socket;
    std::optional<QString> m_cookie;
    qint64 m_generation = 0;
    bool m_busy = false;
    std::shared_ptr<TaskCancellation> m_pendingRequest;
    std::shared_ptr<TaskCancellation> m_pendingSocket;
};

} // namespace ferrolune
