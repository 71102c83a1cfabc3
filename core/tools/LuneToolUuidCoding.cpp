#include "core/tools/LuneToolUuidCoding.h"

#include "hooksupport/Uuid.h"

namespace ferrolune {

QUuid JsonCoding<QUuid>::decode(const Json& value)
{
    const QString text = decodeJson<QString>(value);
    const auto parsed = Uuid::parse(text.toStdString());
    if (!parsed)
        throw JsonDecodeError(JsonDecodeError::Kind::invalidValue);
    const auto& bytes = parsed->bytes();
    return QUuid::fromRfc4122(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

Json JsonCoding<QUuid>::encode(const QUuid& value)
{
    return encodeJson<QString>(luneToolUuidText(value));
}

QString luneToolUuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace ferrolune
