#include "core/model/SecondsText.h"

#include <array>
#include <charconv>

namespace ferrolune {

QString SecondsText::shortest(double seconds)
{
    std::array<char, 400> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds, std::chars_format::fixed);
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

QString SecondsText::withFraction(double seconds)
{
    QString text = shortest(seconds);
    if (!text.contains(u'.') && !text.contains(u'n') && !text.contains(u'i'))
        text += u".0";
    return text;
}

} // namespace ferrolune
