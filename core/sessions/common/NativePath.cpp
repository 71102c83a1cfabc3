#include "core/sessions/common/NativePath.h"

#include <cstdint>

namespace ferrolune {

namespace {

constexpr char16_t escapeBase = 0xDC00;

bool isEscape(char16_t unit)
{
    return unit >= 0xDC80 && unit <= 0xDCFF;
}

// The length of the well-formed UTF-8 sequence at `at` (no overlong forms, no surrogates,
// nothing above U+10FFFF), or 0.
qsizetype sequenceLength(const unsigned char* bytes, qsizetype at, qsizetype size, char32_t& scalar)
{
    const unsigned char lead = bytes[at];
    qsizetype length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        scalar = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        scalar = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        scalar = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        scalar = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (at + length > size)
        return 0;
    for (qsizetype index = 1; index < length; ++index) {
        const unsigned char next = bytes[at + index];
        if ((next & 0xC0) != 0x80)
            return 0;
        scalar = (scalar << 6) | (next & 0x3F);
    }
    if (scalar < minimum || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF))
        return 0;
    return length;
}

void appendUtf8(QByteArray& out, char32_t scalar)
{
    if (scalar < 0x80) {
        out.append(static_cast<char>(scalar));
    } else if (scalar < 0x800) {
        out.append(static_cast<char>(0xC0 | (scalar >> 6)));
        out.append(static_cast<char>(0x80 | (scalar & 0x3F)));
    } else if (scalar < 0x10000) {
        out.append(static_cast<char>(0xE0 | (scalar >> 12)));
        out.append(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (scalar & 0x3F)));
    } else {
        out.append(static_cast<char>(0xF0 | (scalar >> 18)));
        out.append(static_cast<char>(0x80 | ((scalar >> 12) & 0x3F)));
        out.append(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (scalar & 0x3F)));
    }
}

} // namespace

QByteArray nativePath(const QString& path)
{
    QByteArray out;
    out.reserve(path.size());
    const qsizetype size = path.size();
    for (qsizetype index = 0; index < size; ++index) {
        const char16_t unit = path.at(index).unicode();
        if (QChar::isHighSurrogate(unit) && index + 1 < size &&
            QChar::isLowSurrogate(path.at(index + 1).unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(unit, path.at(index + 1).unicode()));
            ++index;
        } else if (isEscape(unit)) {
            out.append(static_cast<char>(unit - escapeBase));
        } else if (QChar::isSurrogate(unit)) {
            // No listing yields another lone surrogate; it cannot name a file.
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

QString pathFromNative(QByteArrayView bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    QString out;
    out.reserve(size);
    for (qsizetype at = 0; at < size;) {
        char32_t scalar = 0;
        const qsizetype length = sequenceLength(data, at, size, scalar);
        if (length == 0) {
            out.append(QChar(static_cast<char16_t>(escapeBase + data[at])));
            ++at;
            continue;
        }
        if (scalar >= 0x10000) {
            out.append(QChar(QChar::highSurrogate(scalar)));
            out.append(QChar(QChar::lowSurrogate(scalar)));
        } else {
            out.append(QChar(static_cast<char16_t>(scalar)));
        }
        at += length;
    }
    return out;
}

QString displayPath(const QString& path)
{
    QString shown = path;
    for (QChar& unit : shown) {
        if (isEscape(unit.unicode()))
            unit = QChar(QChar::ReplacementCharacter);
    }
    return shown;
}

} // namespace ferrolune
