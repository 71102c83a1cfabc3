/*
 * Decodes one table of byte sequences through both decodeUtf8 overloads, which put U+FFFD in place
 * of bad bytes, and through decodeValidUtf8, which gives nothing for them.
 */
#include "core/json/Utf8Text.h"

#include <gtest/gtest.h>

namespace utf8TextTest {

using namespace ferrolune;

TEST(Utf8TextTest, KeepsWhatWasStored)
{
    struct Case
    {
        QByteArray bytes;
        QString text;
        bool valid;
    };
    // EF BB BF is this character in UTF-8. As a byte order mark it is often dropped at the start
    // of a text, but here it must survive.
    const QChar mark(0xFEFF);
    const QChar replacement(0xFFFD);
    // Each bad byte gives its own replacement: the cut E4 BD yields two, and ED A0 80, an encoded
    // surrogate, yields three.
    const Case cases[] = {
        {QByteArray("\xEF\xBB\xBF"
                    "a"),
         QString(mark) + u'a', true},
        {QByteArray("a\xEF\xBB\xBF"), QString(u'a') + mark, true},
        {QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"), QString(mark) + mark, true},
        {QByteArray("\xFF"
                    "b"),
         QString(replacement) + u'b', false},
        // A sequence cut at the end is not held back for more input.
        {QByteArray("a\xE4\xBD"), QString(u'a') + replacement + replacement, false},
        {QByteArray("\xEF\xBB"), QString(2, replacement), false},
        {QByteArray("\xED\xA0\x80"), QString(3, replacement), false},
        {QByteArray("\xE4\xBD\xA0"), QString(QChar(0x4F60)), true},
        {QByteArray("a\0b", 3), QString(u'a') + QChar(0) + u'b', true},
        {QByteArray(), QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().constData());
        EXPECT_EQ(decodeUtf8(QByteArrayView(c.bytes)), c.text);
        EXPECT_EQ(decodeUtf8(std::string_view(c.bytes.constData(), static_cast<std::size_t>(c.bytes.size()))),
                  c.text);
        EXPECT_EQ(decodeValidUtf8(c.bytes), c.valid ? std::optional(c.text) : std::nullopt);
    }
}

} // namespace utf8TextTest
