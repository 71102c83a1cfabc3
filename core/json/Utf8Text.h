#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>
#include <string_view>

namespace ferrolune {

// Decodes UTF-8 text exactly as it was stored. Qt's default decoders drop a leading U+FEFF,
// which would let a byte-order mark slip past the control-character rules and make two
// different stored values compare equal; here it stays a character. Invalid sequences,
// a cut one at the end included, become U+FFFD.
QString decodeUtf8(QByteArrayView bytes);
QString decodeUtf8(std::string_view bytes);

// The same text, or nothing when the bytes are not valid UTF-8.
std::optional<QString> decodeValidUtf8(QByteArrayView bytes);

} // namespace ferrolune
