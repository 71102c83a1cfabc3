#include "core/harness/DeepSeekHarnessService.h"
#include "core/json/JsonCoding.h"
#include "core/json/JsonDecodeError.h"
#include "core/json/JsonText.h"
#include "core/json/JsonUniqueKeys.h"

#include <QDateTime>
#include <QLocale>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

namespace ferrolune {

namespace {

using Case = DeepSeekHarnessServiceError::Case;

[[noreturn]] void refuse(Case reason = Case::invalidResponse)
{
    throw DeepSeekHarnessServiceError(reason);
}

// Exactly one "Content-Type", whose media type is application/json.
void requireJsonContentType(const DeepSeekHarnessServiceResponse& response)
{
    const auto contentType = response.header(u"Content-Type");
    if (!contentType)
        refuse();
    const QStringList pieces = contentType->split(u';', Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        refuse();
    QStringView media = pieces.first();
    while (!media.isEmpty() && (media.front() == u' ' || media.front() == u'\t'))
        media = media.sliced(1);
    while (!media.isEmpty() && (media.back() == u' ' || media.back() == u'\t'))
        media.chop(1);
    if (media.toString().toLower() != u"application/json")
        refuse();
}

// The "value" of a reply whose envelope answers `rpcId`; nothing when it carries none.
const Json* envelopeValue(const Json& document, const QString& rpcId, bool requireOk)
{
    if (requiredField<QString>(document, "type") != u"server-response" ||
        requiredField<QString>(document, "rpcId") != rpcId)
        refuse();
    const Json& result = document.at("result");
    requireJsonObject(result);
    if (requireOk && !requiredField<bool>(result, "ok"))
        refuse();
    const Json* value = jsonMember(result, "value");
    if (value)
        requireJsonObject(*value);
    return value;
}

// Elements of a list that may hold at most `maximum`; one more is responseTooLarge.
const Json& cappedArray(const Json& value, int maximum)
{
    if (!value.is_array())
        throw JsonDecodeError(JsonDecodeError::Kind::wrongType);
    if (value.size() > static_cast<std::size_t>(maximum))
        refuse(Case::responseTooLarge);
    return value;
}

bool isSessionIDCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Runs a decoder; a body that is no JSON of the expected shape is invalidResponse.
template <typename Decode> auto decoded(Decode decode)
{
    try {
        return decode();
    } catch (const JsonDecodeError&) {
        refuse();
    } catch (const nlohmann::json::exception&) {
        refuse();
    }
}

} // namespace

Decimal DeepSeekHarnessService::amount(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() > 128)
        refuse();
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("-?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?")));
    if (!pattern.match(text).hasMatch())
        refuse();
    // Significant digits of the mantissa; trailing zeros count.
    qsizetype exponentAt = bytes.indexOf('e');
    if (exponentAt < 0)
        exponentAt = bytes.indexOf('E');
    const QByteArray mantissa = exponentAt < 0 ? bytes : bytes.first(exponentAt);
    int significant = 0;
    for (char c : mantissa)
        if (c >= '0' && c <= '9' && (significant > 0 || c != '0'))
            ++significant;
    if (significant > Decimal::maximumDigits)
        refuse();
    // Out of the exponent range (1e-200) is no amount either.
    const auto value =
        Decimal::fromText(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!value || (significant > 0 && value->isZero()))
        refuse();
    return *value;
}

QList<DeepSeekHarnessSessionState>
DeepSeekHarnessService::sessionStates(const DeepSeekHarnessServiceResponse& response, const QString& rpcId)
{
    return decoded([&] { return decodeSessionStates(response, rpcId); });
}

QList<DeepSeekHarnessSessionState>
DeepSeekHarnessService::decodeSessionStates(const DeepSeekHarnessServiceResponse& response,
                                            const QString& rpcId)
{
    requireJsonContentType(response);
    const Json document = parseJsonUniqueKeys(response.body);
    const Json* value = envelopeValue(document, rpcId, true);
    if (!value)
        refuse();
    const Json* items = jsonMember(*value, "items");
    if (!items)
        refuse();
    cappedArray(*items, maximumRows);

    QList<DeepSeekHarnessSessionState> states;
    QSet<QString> seen;
    for (const Json& row : *items) {
        const QString sessionID = requiredField<QString>(row, "sessionId");
        const bool running = requiredField<bool>(row, "running");
        const bool available = requiredField<bool>(row, "agentAvailable");
        const bool blank = requiredField<bool>(row, "blank");
        const auto parent = optionalField<QString>(row, "parentSessionId");
        const auto origin = optionalField<QString>(row, "origin");
        const auto formatStatus = optionalField<QString>(row, "formatStatus");

        const QByteArray bytes = sessionID.toUtf8();
        if (bytes.isEmpty() || bytes.size() > 256 ||
            !std::all_of(bytes.begin(), bytes.end(), isSessionIDCharacter))
            refuse();
        if (seen.contains(sessionID))
            refuse();
        seen.insert(sessionID);
        if (running && !available)
            refuse();
        if (blank || parent || origin || (formatStatus && *formatStatus != u"current"))
            continue;
        states.append({sessionID, running, available});
    }
    return states;
}

QList<DeepSeekHarnessBalance::Wallet>
DeepSeekHarnessService::wallets(const DeepSeekHarnessServiceResponse& response, const QString& rpcId)
{
    return decoded([&] { return decodeWallets(response, rpcId); });
}

QList<DeepSeekHarnessBalance::Wallet>
DeepSeekHarnessService::decodeWallets(const DeepSeekHarnessServiceResponse& response, const QString& rpcId)
{
    requireJsonContentType(response);
    const Json document = parseJsonUniqueKeys(response.body);
    const Json* value = envelopeValue(document, rpcId, true);
    if (!value)
        refuse(Case::accountUnavailable);
    const QString status = requiredField<QString>(*value, "status");
    const Json* own = jsonMember(*value, "value");
    const Json* bonus = jsonMember(*value, "bonusWallets");
    // Both lists are decoded, with their caps, whatever the status says.
    if (own)
        cappedArray(*own, maximumWallets);
    if (bonus)
        cappedArray(*bonus, maximumWallets);
    if (status == u"failed")
        refuse(Case::balanceUnavailable);
    if (status != u"ready" || !own || !bonus || (own->empty() && bonus->empty()))
        refuse();
    if (own->size() + bonus->size() > static_cast<std::size_t>(maximumWallets))
        refuse(Case::responseTooLarge);

    QMap<QString, Decimal> totals;
    for (const Json* list : {own, bonus}) {
        for (const Json& row : *list) {
            const QString currency = requiredField<QString>(row, "currency");
            const Decimal rowAmount = amount(requiredField<QString>(row, "balance"));
            if (currency != u"CNY" && currency != u"USD")
                refuse();
            const auto total = Decimal::sum(totals.value(currency), rowAmount);
            if (!total)
                refuse();
            totals.insert(currency, *total);
        }
    }
    QList<DeepSeekHarnessBalance::Wallet> result;
    for (auto it = totals.cbegin(); it != totals.cend(); ++it)
        result.append({it.key(), it.value()});
    return result;
}

QByteArray DeepSeekHarnessService::listRequestBody(const QString& rpcId)
{
    Json envelope = {{"type", "client-request"},
                     {"rpcId", rpcId.toStdString()},
                     {"method", "session/list"},
                     {"payload", {{"args", {{"_request", Json::object()}}}}}};
    return QByteArray::fromStdString(dumpJson(envelope));
}

QByteArray DeepSeekHarnessService::balanceRequestBody(const QString& rpcId)
{
    const QStringList languages = QLocale::system().uiLanguages();
    const QString locale = languages.isEmpty() ? QStringLiteral("en") : languages.first();
    const Json client = {{"version", "0.2.1-rc.5"},
                         {"locale", locale.toStdString()},
                         {"timezoneOffsetSeconds", QDateTime::currentDateTime().offsetFromUtc()}};
    Json envelope = {{"type", "client-request"},
                     {"rpcId", rpcId.toStdString()},
                     {"method", "account/getBalance"},
                     {"payload", {{"args", {{"client", client}}}}}};
    return QByteArray::fromStdString(dumpJson(envelope));
}

} // namespace ferrolune
