#pragma once

#include <QString>
#include <cstdio>
#include <ostream>

// Readable QString values in GoogleTest failure messages and test names. Control and
// format characters and lone surrogates are written as \uXXXX, so a value prints on
// one line and the same way every time.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        if (pair) {
            *out << text.mid(i, 2).toStdString();
            ++i;
        } else if (c.isSurrogate() || c.category() == QChar::Other_Control ||
                   c.category() == QChar::Other_Format) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", c.unicode());
            *out << escaped;
        } else {
            *out << QString(c).toStdString();
        }
    }
    *out << '"';
}
