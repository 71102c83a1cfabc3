#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <string>

namespace ferrolune::test {

// The UTF-8 text exactly as written, a leading U+FEFF included: Qt's default decoders drop it,
// which would hide the byte-order mark a test feeds on purpose.
inline QString qs(const std::string& text)
{
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    return decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

} // namespace ferrolune::test
