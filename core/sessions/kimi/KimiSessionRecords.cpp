#include "core/sessions/kimi/KimiSessionRecords.h"

#include "core/sessions/common/LocalDirectoryError.h"

#include <QDateTime>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

[[noreturn]] void refuse()
{
    throw LocalDirectoryError(LocalDirectoryError::Case::invalidSessionMetadata);
}

// An internet date-time: date, "T", time, optional fraction, and a zone that is required.
std::optional<double> unixFromDateTime(const QString& text)
{
    static const QRegularExpression form(
        u"^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(\\.[0-9]+)?(?:(Z)|([+-])([0-9]{2}):([0-9]{2}))$"_s);
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&](int group) { return match.capturedView(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    const QTime time(number(4), number(5), number(6));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int offset = 0;
    if (!match.hasCaptured(8)) {
        if (number(10) > 23 || number(11) > 59)
            return std::nullopt;
        offset = (number(10) * 60 + number(11)) * 60 * (match.capturedView(9) == u"-" ? -1 : 1);
    }
    const double fraction = match.hasCaptured(7) ? (u'0' + match.captured(7)).toDouble() : 0;
    const qint64 utc = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
    return static_cast<double>(utc - offset) + fraction;
}

} // namespace

KimiStoredDate JsonCoding<KimiStoredDate>::decode(const Json& value)
{
    if (isJsonNumber(value))
        return {instantFromUnix(decodeJson<double>(value) / 1000)};
    if (!value.is_string())
        refuse();
    const auto unixSeconds = unixFromDateTime(decodeJson<QString>(value));
    if (!unixSeconds)
        refuse();
    return {instantFromUnix(*unixSeconds)};
}

} // namespace ferrolune
