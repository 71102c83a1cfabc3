#pragma once

#include "hooksupport/TypedError.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>
#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string_view>

namespace ferrolune {

// The cases of DeepSeekHarnessWeb::Unavailable, named DeepSeekHarnessWeb::Unavailable::Case.
enum class DeepSeekHarnessWebUnavailableCase
{
    serviceUnavailable,
    unrecognizedService,
    responseTooLarge,
    redirectRefused,
};

template <> struct EnumNames<DeepSeekHarnessWebUnavailableCase>
{
    static constexpr std::array<std::string_view, 4> names{"serviceUnavailable", "unrecognizedService",
                                                           "responseTooLarge", "redirectRefused"};
};

// Confirms, without any credential, that a dsh web service answers at its default address
// before a browser is sent there: it recognises the service by its exact refusal.
class DeepSeekHarnessWeb final
{
public:
    DeepSeekHarnessWeb() = delete;

    // Why no dsh web service was confirmed. No text of its own: the caller words it.
    class Unavailable final : public TypedError<DeepSeekHarnessWebUnavailableCase>
    {
    public:
        using TypedError::TypedError;
    };

    struct ProbeResponse
    {
        std::optional<QUrl> url;
        int statusCode = 0;
        // The raw "Content-Type" header, if any.
        std::optional<QString> contentType;
        QByteArray body;
    };

    // Something that sends the request and returns what answered; throws on failure.
    using Transport = std::function<QCoro::Task<ProbeResponse>(QNetworkRequest request)>;

    static constexpr qint64 maximumBodyBytes = 8192;

    // http://127.0.0.1:3080/
    static const QUrl& defaultURL();
    // The 68-byte refusal of an unauthenticated request by a running dsh web service.
    static const QByteArray& authenticationRequired();

    // The default address once a dsh web service is confirmed there; throws Unavailable.
    static QCoro::Task<QUrl> confirmDefaultURL();
    // The same through another transport, for an address that stands in for the default one.
    static QCoro::Task<QUrl> confirmDefaultURL(Transport transport, QUrl address = defaultURL());

    struct ProbeTimeouts
    {
        std::chrono::milliseconds idle{2500};
        std::chrono::milliseconds total{3000};
    };
    // The real transport: one bounded request that expects its answer from `address`.
    static Transport probe(QUrl address, ProbeTimeouts timeouts);
    static Transport probe();
};

} // namespace ferrolune
