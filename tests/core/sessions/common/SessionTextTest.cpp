/*
 * Checks that a fallback title joins name and detail with " · " after both are stripped of
 * whatever is not visible text.
 */
#include "core/sessions/common/SessionText.h"

#include <gtest/gtest.h>

namespace ferrolune::sessionTextTest {
using namespace Qt::StringLiterals;

namespace {

TEST(SessionTextTest, FallbackTitlesHoldOnlyText)
{
    // Together the two form one character outside the basic plane; alone, neither is a character.
    // The title must drop them singly and keep them as a pair.
    const QChar highSurrogate(0xD83D);
    const QChar lowSurrogate(0xDE00);
    struct Row
    {
        const char* what;
        QString name;
        QString detail;
        QString title;
    };
    // Unwanted characters are removed without a replacement, so "a", NUL, "pp" becomes "app".
    // White space goes at the ends but stays inside, as in "my app". The separator appears only if
    // something is left on both sides of it.
    const Row rows[] = {
        {"plain parts", u"app"_s, u"0f8fad5b"_s, u"app · 0f8fad5b"_s},
        {"a NUL", u"a"_s + QChar(0) + u"pp"_s, u"0f8fad5b"_s, u"app · 0f8fad5b"_s},
        {"a leading byte-order mark", QChar(0xFEFF) + u"app"_s, u"x"_s, u"app · x"_s},
        {"format characters", u"a\u200Bp\u202Ep"_s, u"x"_s, u"app · x"_s},
        {"a format character outside the basic plane", u"app"_s + QString::fromUcs4(U"\U000E0001"), u"x"_s,
         u"app · x"_s},
        {"lone surrogates", highSurrogate + u"ap"_s + lowSurrogate + u"p"_s, u"x"_s, u"app · x"_s},
        {"a pair stays", u"app"_s + highSurrogate + lowSurrogate, u"x"_s,
         u"app"_s + highSurrogate + lowSurrogate + u" · x"_s},
        {"white space around and inside", u" \t my app\n"_s, u" x "_s, u"my app · x"_s},
        {"control characters in the detail", u"app"_s, u"\u0007x\u0085"_s, u"app · x"_s},
        {"a name of nothing but controls", u"\u0001\u0002"_s, u"x"_s, u"x"_s},
        {"an empty detail", u"app"_s, QString(), u"app"_s},
    };
    for (const Row& row : rows)
        EXPECT_EQ(SessionText::fallbackTitle(row.name, row.detail), row.title) << row.what;
}

} // namespace
} // namespace ferrolune::sessionTextTest
