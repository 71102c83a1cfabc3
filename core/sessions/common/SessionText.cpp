/*
 * Cleans, measures and cuts text from session data with stateless helpers; the character functions
 * work on graphemes, so one emoji built from several code points counts as one character.
 */
#include "core/sessions/common/SessionText.h"

#include <QDir>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cstddef>
#include <string_view>

namespace ferrolune {

namespace {

bool controlOrFormat(char32_t scalar)
{
    const auto category = QChar::category(scalar);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

// `text` without Cc and Cf scalars and lone surrogates, trimmed.
QString titlePart(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar unit = text.at(index);
        // A surrogate pair is judged as one scalar, since format characters also exist above
        // U+FFFF, and is kept or dropped whole; a lone half matches neither branch and is left
        // out.
        if (unit.isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate()) {
            const QChar low = text.at(++index);
            if (!controlOrFormat(QChar::surrogateToUcs4(unit, low)))
                kept.append(unit).append(low);
        } else if (!unit.isSurrogate() && !controlOrFormat(unit.unicode())) {
            kept.append(unit);
        }
    }
    // Trimming comes after the filter because dropping a leading U+200B can expose a space behind
    // it.
    return kept.trimmed();
}

} // namespace

bool SessionText::holdsControlOrFormat(const QString& text)
{
    const QList<uint> scalars = text.toUcs4();
    return std::any_of(scalars.cbegin(), scalars.cend(), controlOrFormat);
}

QString SessionText::fallbackTitle(const QString& name, const QString& detail)
{
    QStringList parts{titlePart(name), titlePart(detail)};
    // Drops blank parts before joining, so the name "app" with an empty detail gives "app" and no
    // dangling separator.
    parts.removeAll(QString());
    return parts.join(u" · ");
}

bool SessionText::holdsDotPiece(const QString& text)
{
    for (const QStringView piece : QStringView(text).split(u'/', Qt::SkipEmptyParts)) {
        if (piece == u"." || piece == u"..")
            return true;
    }
    return false;
}

QString SessionText::prefixCharacters(const QString& text, int count)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    // A text with fewer than `count` boundaries comes back whole, and a count of 0 or less gives
    // an empty string.
    for (int seen = 0; seen < count; ++seen) {
        if (graphemes.toNextBoundary() < 0)
            return text;
    }
    return text.left(graphemes.position());
}

qsizetype SessionText::characterCount(const QString& text)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (graphemes.toNextBoundary() >= 0 && graphemes.position() > 0)
        ++count;
    return count;
}

QString SessionText::lastPathComponent(const QString& path)
{
    // For "/a/b//" `end` goes from 6 to 4 and the result is "b"; stopping at 1 keeps "//" as "/"
    // instead of emptying it.
    qsizetype end = path.size();
    while (end > 1 && path.at(end - 1) == u'/')
        --end;
    const QString trimmed = path.left(end);
    if (trimmed == u"/")
        return trimmed;
    return trimmed.mid(trimmed.lastIndexOf(u'/') + 1);
}

std::optional<Uuid> SessionText::uuid(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return Uuid::parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QString SessionText::systemHome()
{
    return QDir::homePath();
}

} // namespace ferrolune
