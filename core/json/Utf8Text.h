#pragma once

#include <QByteArrayView>
#include <QString>
#include <string_view>

namespace ferrolune {

// Decodes UTF-8 text exactly as it was stored. Qt's default decoders drop a leading U+FEFF,
// which would let a byte-order mark slip past the control-character rules and make two
// different stored values compare equal; here it stays a character. Invalid sequences
// become U+FFFD.
QString decodeUtf8(QByteArrayView bytes);
QString decodeUtf8(std::string_view bytes);

} // namespace ferrolune
