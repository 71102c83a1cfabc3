#include "core/harness/DeepSeekHarnessService.h"
#include "core/json/JsonDecodeError.h"
#include "core/model/Cancelled.h"
#include "core/network/BoundedHttpError.h"
#include "core/network/BoundedHttpRequest.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <nlohmann/json.hpp>

namespace ferrolune {

namespace {

using Case = DeepSeekHarnessServiceError::Case;

bool isHorizontalSpace(QChar c)
{
    return c == u' ' || c == u'\t';
}

QString trimmedHorizontal(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isHorizontalSpace(text[begin]))
        ++begin;
    while (end > begin && isHorizontalSpace(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toString();
}

} // namespace

QString DeepSeekHarnessService::normalizeLaunchURL(const QString& text)
{
    if (text.toUtf8().size() > maximumLaunchURLBytes)
        throw DeepSeekHarnessServiceError(Case::invalidLaunchURL);
    QString trimmed = text.trimmed();
    static const QString label = QStringLiteral("dsh web:");
    if (trimmed.startsWith(label)) {
        qsizetype start = label.size();
        while (start < trimmed.size() && isHorizontalSpace(trimmed[start]))
            ++start;
        trimmed = trimmed.sliced(start);
    }
    static const QString marker = QStringLiteral("?token=");
    const qsizetype at = trimmed.indexOf(marker);
    if (at < 0)
        throw DeepSeekHarnessServiceError(Case::invalidLaunchURL);
    const qsizetype tokenStart = at + marker.size();
    QString result = trimmed.first(tokenStart);
    // A token the terminal wrapped over lines comes back whole.
    for (QChar c : QStringView(trimmed).sliced(tokenStart))
        if (c != u'\t' && c != u'\n' && c != u'\r' && c != u' ')
            result.append(c);
    return result;
}

QString DeepSeekHarnessService::cookieName(const QUrl& origin)
{
    const QString host =
        origin.port() == 80 ? origin.host() : origin.host() + u':' + QString::number(origin.port());
    const QByteArray digest = QCryptographicHash::hash(host.toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("dsh-auth-") + QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding |
                                                                             QByteArray::OmitTrailingEquals));
}

QString DeepSeekHarnessService::cookie(const QString& setCookie, const QUrl& origin)
{
    const auto refuse = [] { return DeepSeekHarnessServiceError(Case::invalidResponse); };
    if (setCookie.toUtf8().size() > 4096 || setCookie.contains(u'\r') || setCookie.contains(u'\n'))
        throw refuse();
    QStringList parts = setCookie.split(u';');
    for (QString& part : parts)
        part = trimmedHorizontal(part);
    const QString& pair = parts.first();
    const qsizetype equals = pair.indexOf(u'=');
    if (equals < 0 || pair.first(equals) != cookieName(origin))
        throw refuse();
    static const QRegularExpression valuePattern(
        QRegularExpression::anchoredPattern(QStringLiteral("v2\\.[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]+")));
    if (!valuePattern.match(pair.sliced(equals + 1)).hasMatch())
        throw refuse();
    QStringList attributes;
    for (qsizetype i = 1; i < parts.size(); ++i)
        attributes.append(parts[i].toLower());
    for (const char* required : {"path=/", "httponly", "samesite=strict"})
        if (!attributes.contains(QLatin1String(required)))
            throw refuse();
    for (const QString& attribute : std::as_const(attributes))
        if (attribute.startsWith(u"domain=") || attribute == u"secure" || attribute.contains(u"dsh-auth-"))
            throw refuse();
    return pair;
}

std::exception_ptr DeepSeekHarnessService::sanitized(std::exception_ptr error, bool cancelled)
{
    try {
        std::rethrow_exception(error);
    } catch (const Cancelled&) {
        return std::make_exception_ptr(Cancelled());
    } catch (const BoundedHttpError& failure) {
        if (cancelled || failure.reason() == BoundedHttpError::Case::cancelled)
            return std::make_exception_ptr(Cancelled());
        if (failure.reason() == BoundedHttpError::Case::responseTooLarge)
            return std::make_exception_ptr(DeepSeekHarnessServiceError(Case::responseTooLarge));
        return std::make_exception_ptr(DeepSeekHarnessServiceError(Case::connectionFailed));
    } catch (...) {
        if (cancelled)
            return std::make_exception_ptr(Cancelled());
    }
    try {
        std::rethrow_exception(error);
    } catch (const DeepSeekHarnessServiceError&) {
        return error;
    } catch (const JsonDecodeError&) {
        return std::make_exception_ptr(DeepSeekHarnessServiceError(Case::invalidResponse));
    } catch (const nlohmann::json::exception&) {
        return std::make_exception_ptr(DeepSeekHarnessServiceError(Case::invalidResponse));
    } catch (...) {
        return std::make_exception_ptr(DeepSeekHarnessServiceError(Case::connectionFailed));
    }
}

DeepSeekHarnessServiceRequest DeepSeekHarnessService::request(const QUrl& url, const QByteArray& method)
{
    QNetworkRequest request = BoundedHttpRequest::prepared(QNetworkRequest(url));
    request.setTransferTimeout(8000);
    request.setRawHeader("Accept", "application/json");
    return {request, method, {}};
}

} // namespace ferrolune
