#include "core/json/Utf8Text.h"

#include <QStringDecoder>

namespace ferrolune {

QString decodeUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

QString decodeUtf8(std::string_view bytes)
{
    return decodeUtf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

} // namespace ferrolune
