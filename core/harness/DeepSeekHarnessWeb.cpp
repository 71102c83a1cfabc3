#include "core/harness/DeepSeekHarnessWeb.h"

#include "core/model/Cancelled.h"
#include "core/network/BoundedHttpError.h"
#include "core/network/BoundedHttpRequest.h"

namespace ferrolune {

namespace {

using Case = DeepSeekHarnessWeb::Unavailable::Case;

bool isRedirect(int status)
{
    return status >= 300 && status <= 399;
}

std::optional<QString> headerValue(const BoundedHttpResponse& response, QStringView name)
{
    for (const auto& [key, value] : response.headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

QCoro::Task<DeepSeekHarnessWeb::ProbeResponse> runProbe(QNetworkRequest request, QUrl address,
                                                        DeepSeekHarnessWeb::ProbeTimeouts timeouts)
{
    const BoundedHttpRequest::Limits limits{DeepSeekHarnessWeb::maximumBodyBytes, timeouts.idle,
                                            timeouts.total};
    // Judged on the head, before any of the body is read.
    auto head = [address](const BoundedHttpResponse& response) {
        if (isRedirect(response.statusCode))
            throw DeepSeekHarnessWeb::Unavailable(Case::redirectRefused);
        if (!response.url || response.url->toString() != address.toString() || response.statusCode != 401)
            throw DeepSeekHarnessWeb::Unavailable(Case::unrecognizedService);
    };
    BoundedHttpResponse response;
    try {
        response = co_await BoundedHttpRequest::run(request, "GET", {}, limits, {}, head);
    } catch (const BoundedHttpError& error) {
        if (error.reason() == BoundedHttpError::Case::responseTooLarge)
            throw DeepSeekHarnessWeb::Unavailable(Case::responseTooLarge);
        throw DeepSeekHarnessWeb::Unavailable(Case::serviceUnavailable);
    }
    co_return DeepSeekHarnessWeb::ProbeResponse{response.url, response.statusCode,
                                                headerValue(response, u"Content-Type"), response.body};
}

} // namespace

const QUrl& DeepSeekHarnessWeb::defaultURL()
{
    static const QUrl url(QStringLiteral("http://127.0.0.1:3080/"));
    return url;
}

const QByteArray& DeepSeekHarnessWeb::authenticationRequired()
{
    static const QByteArray body("dsh web authentication required; reopen the URL printed by dsh web.\n");
    return body;
}

DeepSeekHarnessWeb::Transport DeepSeekHarnessWeb::probe(QUrl address, ProbeTimeouts timeouts)
{
    return [address, timeouts](QNetworkRequest request) { return runProbe(request, address, timeouts); };
}

DeepSeekHarnessWeb::Transport DeepSeekHarnessWeb::probe()
{
    return probe(defaultURL(), ProbeTimeouts{});
}

QCoro::Task<QUrl> DeepSeekHarnessWeb::confirmDefaultURL()
{
    co_return co_await confirmDefaultURL(probe());
}

QCoro::Task<QUrl> DeepSeekHarnessWeb::confirmDefaultURL(Transport transport, QUrl address)
{
    QNetworkRequest request = BoundedHttpRequest::prepared(QNetworkRequest(address));
    request.setTransferTimeout(2500);
    request.setRawHeader("Accept", "text/plain");

    ProbeResponse response;
    try {
        response = co_await transport(request);
    } catch (const Unavailable&) {
        throw;
    } catch (const Cancelled&) {
        throw Cancelled();
    } catch (...) {
        throw Unavailable(Case::serviceUnavailable);
    }

    if (response.body.size() > maximumBodyBytes)
        throw Unavailable(Case::responseTooLarge);
    if (isRedirect(response.statusCode))
        throw Unavailable(Case::redirectRefused);
    std::optional<QString> mediaType;
    if (response.contentType)
        mediaType = response.contentType->section(u';', 0, 0).trimmed().toLower();
    const bool confirmed = response.url && response.url->toString() == address.toString() &&
                           response.statusCode == 401 && mediaType == u"text/plain" &&
                           response.body == authenticationRequired();
    if (!confirmed)
        throw Unavailable(Case::unrecognizedService);
    co_return address;
}

} // namespace ferrolune
