#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace ferrolune {

// File names on Linux are bytes. A path travels as text between listing and opening, so the
// conversion must be lossless: bytes that are not UTF-8 become the lone surrogates
// U+DC80..U+DCFF and back, and a leading U+FEFF stays part of the name.
QByteArray nativePath(const QString& path);
QString pathFromNative(QByteArrayView bytes);
// A path or name as text a user reads: the stand-ins for undecodable bytes become U+FFFD.
QString displayPath(const QString& path);

} // namespace ferrolune
