#include "core/json/Utf8Text.h"

#include <QStringDecoder>

namespace ferrolune {

namespace {

// Stateless: a sequence cut at the end is an error of this text, not kept for a next call.
constexpr auto storedText = QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless;

} // namespace

QString decodeUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, storedText);
    return decoder.decode(bytes);
}

QString decodeUtf8(std::string_view bytes)
{
    return decodeUtf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::optional<QString> decodeValidUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, storedText);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace ferrolune
