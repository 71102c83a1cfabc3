#include "core/json/Utf8Text.h"

#include <gtest/gtest.h>

using namespace ferrolune;

TEST(Utf8TextTest, KeepsWhatWasStored)
{
    struct Case
    {
        QByteArray bytes;
        QString text;
    };
    const Case cases[] = {
        {QByteArray("\xEF\xBB\xBF"
                    "a"),
         QString(QChar(0xFEFF)) + u'a'},
        {QByteArray("a\xEF\xBB\xBF"), QString(u'a') + QChar(0xFEFF)},
        {QByteArray("\xFF"
                    "b"),
         QString(QChar(0xFFFD)) + u'b'},
        {QByteArray("\xE4\xBD\xA0"), QString(QChar(0x4F60))},
        {QByteArray(), QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeUtf8(QByteArrayView(c.bytes)), c.text) << c.bytes.toHex().constData();
        EXPECT_EQ(decodeUtf8(std::string_view(c.bytes.constData(), static_cast<std::size_t>(c.bytes.size()))),
                  c.text);
    }
}
