#pragma once

#include <QString>
#include <algorithm>

namespace ferrolune::test {

// Whether `text` holds a Chinese character or full-width punctuation.
inline bool hasChinese(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const auto code = c.unicode();
        return (code >= 0x4E00 && code <= 0x9FFF) || (code >= 0x3000 && code <= 0x303F) ||
               (code >= 0xFF00 && code <= 0xFFEF);
    });
}

} // namespace ferrolune::test
