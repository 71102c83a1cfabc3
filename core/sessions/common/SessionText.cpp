#include "core/sessions/common/SessionText.h"

#include <QDir>
#include <QTextBoundaryFinder>
#include <cstddef>
#include <string_view>

namespace ferrolune {

bool SessionText::holdsControlOrFormat(const QString& text)
{
    for (const char32_t scalar : text.toUcs4()) {
        const auto category = QChar::category(scalar);
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            return true;
    }
    return false;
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
