/*
 * Extracts string literals from source text with a small hand-written scanner. Reader holds one
 * cursor that moves forward, and the two extraction functions look at the next character to decide
 * what to skip and what to read. The C++ scan gathers neighbouring literals into one text, while
 * the script scan records each by itself. An unterminated comment or literal runs to the end of
 * the source instead of failing. programSources loads the files once, and ProgramSource::literals
 * picks the scan by the cpp flag.
 */
#include "SourceLiterals.h"

#include "testsupport/BuildPaths.h"

#include <QDirIterator>
#include <QFile>
#include <QString>
#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace ferrolune::test {

namespace {

// Digits count at any position, so a number is read as an identifier too; the C++ scan relies on
// this to notice digit separators.
bool isIdentifier(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// A cursor over source text that skips what holds no literal.
class Reader
{
public:
    explicit Reader(QStringView source) : m_source(source) {}

    bool atEnd() const { return m_at >= m_source.size(); }
    // Past the end this gives a null character, which equals none of the characters tested for, so
    // looking ahead needs no bounds check.
    QChar peek(qsizetype ahead = 0) const
    {
        return m_at + ahead < m_source.size() ? m_source.at(m_at + ahead) : QChar();
    }
    // Stops at the end, so a step past a missing closing quote is harmless.
    void advance(qsizetype count = 1) { m_at = std::min(m_at + count, m_source.size()); }

    // Skips a comment at the cursor; false when none starts there.
    bool skipComment()
    {
        if (peek() != u'/')
            return false;
        if (peek(1) == u'/') {
            // The line break itself stays unread and is skipped later as ordinary text or
            // whitespace.
            while (!atEnd() && peek() != u'\n')
                advance();
            return true;
        }
        if (peek(1) == u'*') {
            const qsizetype end = m_source.indexOf(u"*/"_s, m_at + 2);
            m_at = end < 0 ? m_source.size() : end + 2;
            return true;
        }
        return false;
    }

    // Gives an empty view and leaves the cursor in place when no identifier starts here, so it can
    // be called for an optional suffix.
    QStringView identifier()
    {
        const qsizetype start = m_at;
        while (!atEnd() && isIdentifier(peek()))
            advance();
        return m_source.mid(start, m_at - start);
    }

    // The number of hexadecimal digits after the cursor, up to `most`, as a code point.
    char32_t hex(qsizetype most)
    {
        // Stops at the first character that is not a hexadecimal digit and leaves it unread. For
        // "41" the value goes 4, then 4 * 16 + 1 = 65. Callers ask for at most eight digits, which
        // fit in 32 bits.
        char32_t value = 0;
        for (qsizetype read = 0; read < most; ++read) {
            bool ok = false;
            const int digit = QString(peek()).toInt(&ok, 16);
            if (!ok)
                break;
            value = value * 16 + char32_t(digit);
            advance();
        }
        return value;
    }

    // The text of a quoted literal whose opening quote is at the cursor, escapes resolved.
    QString quoted(bool script)
    {
        // The opening character also closes the literal, so an apostrophe inside double quotes is
        // plain text.
        const QChar quote = peek();
        advance();
        QString text;
        while (!atEnd() && peek() != quote) {
            if (peek() != u'\\') {
                text.append(peek());
                advance();
                continue;
            }
            // The backslash and the character after it are both consumed before the loop tests for
            // the quote again, so an escaped quote does not end the literal.
            advance();
            const QChar escaped = peek();
            advance();
            // Single-letter escapes, each with the character it stands for.
            static const QString letters = u"ntrbfva"_s;
            // Matched to the letters by position, so both strings must keep the same order: t is
            // at index 1 and so is the tab.
            static const QString characters = u"\n\t\r\b\f\v\a"_s;
            if (const qsizetype letter = letters.indexOf(escaped); letter >= 0) {
                text.append(characters.at(letter));
                continue;
            }
            switch (escaped.unicode()) {
            // A backslash before a line break continues the literal on the next line and adds
            // nothing to the text.
            case u'\n':
                break;
            case u'x':
                // A script escape takes two digits, so "\x414" is A followed by 4; a C++ one runs
                // on over further digits.
                appendCodePoint(text, hex(script ? 2 : 8));
                break;
            case u'U':
                appendCodePoint(text, hex(8));
                break;
            case u'u':
                if (script && peek() == u'{') {
                    advance();
                    appendCodePoint(text, hex(6));
                    advance();
                } else {
                    appendCodePoint(text, hex(4));
                }
                break;
            default:
                // A C++ octal escape has up to three digits, the first already read. For \101 the
                // value goes 1, 8, 65, which is A.
                if (escaped >= u'0' && escaped <= u'7' && !script) {
                    char32_t value = char32_t(escaped.unicode() - u'0');
                    for (int more = 0; more < 2 && peek() >= u'0' && peek() <= u'7'; ++more) {
                        value = value * 8 + char32_t(peek().unicode() - u'0');
                        advance();
                    }
                    appendCodePoint(text, value);
                } else {
                    // Other escaped characters stand for themselves, such as a quote or a
                    // backslash. The zero case is reached by scripts, since C++ zeros take the
                    // octal branch.
                    text.append(escaped == u'0' ? QChar(u'\0') : escaped);
                }
            }
        }
        advance();
        return text;
    }

    // The text of a raw literal R"delimiter(…)delimiter" whose opening quote is at the cursor.
    QString raw()
    {
        advance();
        const qsizetype open = m_source.indexOf(u'(', m_at);
        if (open < 0) {
            m_at = m_source.size();
            return {};
        }
        // What stands between the quote and the parenthesis is repeated at the end: R"x(a)x"
        // closes at )x". Quotes and backslashes before that are plain text.
        const QString close = u')' + m_source.mid(m_at, open - m_at).toString() + u'"';
        const qsizetype end = m_source.indexOf(close, open + 1);
        const qsizetype stop = end < 0 ? m_source.size() : end;
        const QString text = m_source.mid(open + 1, stop - open - 1).toString();
        m_at = end < 0 ? m_source.size() : end + close.size();
        return text;
    }

private:
    // Converting from UCS-4 turns a code point above U+FFFF into the surrogate pair QString needs.
    static void appendCodePoint(QString& text, char32_t value) { text.append(QString::fromUcs4(&value, 1)); }

    QStringView m_source;
    qsizetype m_at = 0;
};

} // namespace

QStringList cppStringLiterals(QStringView source)
{
    static const QStringList prefixes{u"u8"_s, u"u"_s, u"U"_s, u"L"_s};
    QStringList literals;
    // Empty while no literal is open, which keeps "no literal" apart from an empty one: "" is
    // still recorded as an empty text.
    std::optional<QString> joined;
    const auto flush = [&] {
        if (joined)
            literals.append(*joined);
        joined.reset();
    };
    Reader reader(source);
    // Set when the last token began with a digit. In 1'000 the token 1 sets it, so the apostrophe
    // is stepped over and does not open a character literal.
    bool afterNumber = false;
    while (!reader.atEnd()) {
        // Whitespace and comments between two literals leave them one.
        if (reader.skipComment())
            continue;
        if (reader.peek().isSpace()) {
            reader.advance();
            continue;
        }
        QStringView prefix;
        if (isIdentifier(reader.peek())) {
            prefix = reader.identifier();
            // A prefix counts only when the quote follows directly. For u8R the R is cut off and
            // u8 is looked up in the list.
            const bool literalPrefix =
                reader.peek() == u'"' && (prefixes.contains(prefix) || prefix == u"R"_s ||
                                          (prefix.endsWith(u'R') && prefixes.contains(prefix.chopped(1))));
            if (!literalPrefix) {
                // Any other token ends the run, so literals separated by a comma or a name stay
                // separate texts.
                flush();
                afterNumber = prefix.front().isDigit();
                continue;
            }
        }
        if (reader.peek() == u'"') {
            const QString text = prefix.endsWith(u'R') ? reader.raw() : reader.quoted(false);
            joined = joined.value_or(QString()) + text;
            // A user-defined suffix such as _s belongs to the literal.
            reader.identifier();
            afterNumber = false;
            continue;
        }
        flush();
        // An apostrophe inside a number separates digits (1'000); elsewhere it opens a character.
        if (reader.peek() == u'\'' && !afterNumber)
            reader.quoted(false);
        else
            reader.advance();
        afterNumber = false;
    }
    // A literal at the very end of the source has no following token to close its run.
    flush();
    return literals;
}

QStringList scriptStringLiterals(QStringView source)
{
    QStringList literals;
    Reader reader(source);
    while (!reader.atEnd()) {
        if (reader.skipComment())
            continue;
        // Either quote opens a string here, and neighbouring strings are not joined.
        if (reader.peek() == u'"' || reader.peek() == u'\'')
            literals.append(reader.quoted(true));
        else
            reader.advance();
    }
    return literals;
}

QStringList ProgramSource::literals() const
{
    return cpp ? cppStringLiterals(text) : scriptStringLiterals(text);
}

const QList<ProgramSource>& programSources()
{
    // A local static is initialised once even with several threads calling; if the lambda throws,
    // the next call tries again.
    static const QList<ProgramSource> sources = [] {
        QList<ProgramSource> read;
        const QString root = QString::fromStdString(sourceDirectory());
        for (const QString& folder : {u"app"_s, u"core"_s, u"platform"_s}) {
            QDirIterator files(root + u'/' + folder, QDir::Files, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                const QString path = files.next();
                const bool cpp =
                    path.endsWith(u".cpp"_s) || path.endsWith(u".h"_s) || path.endsWith(u".ipp"_s);
                if (!cpp && !path.endsWith(u".qml"_s) && !path.endsWith(u".js"_s))
                    continue;
                QFile file(path);
                // Throwing keeps an unreadable file from being left out silently, which would let
                // checks over the sources pass without it.
                if (!file.open(QIODevice::ReadOnly))
                    throw std::runtime_error("unreadable source: " + path.toStdString());
                // The path is kept relative to the root; the extra 1 drops the slash, so
                // "/src/core/a.h" under "/src" becomes "core/a.h".
                read.append({path.mid(root.size() + 1), QString::fromUtf8(file.readAll()), cpp});
            }
        }
        return read;
    }();
    return sources;
}

} // namespace ferrolune::test
