/*
 * Turns a catalog template into an anchored regular expression and reads the values back out of a
 * rendered text. build() walks the template's tokens, escapes the text between them and notes
 * which placeholder number each capture group stands for. match() uses that list to put every
 * capture at its argument position.
 */
#include "core/localization/LuneReversePattern.h"

#include "core/localization/LuneTemplate.h"

#include <QChar>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

// A placeholder, or a number form with its two forms.
const QRegularExpression& token()
{
    static const QRegularExpression expression = [] {
        QRegularExpression built(u"\\{([0-9]+)(?::([^{}|]*)\\|([^{}|]*))?\\}"_s);
        built.optimize();
        return built;
    }();
    return expression;
}

qsizetype letterCount(const QString& text)
{
    QString literal = text;
    // The second form stands in for the whole number form, so its letters count: "{0}
    // {0:day|days}" shrinks to " days" and scores 4.
    literal.replace(LuneTemplate::numberForm(), u"\\3"_s);
    literal.remove(LuneTemplate::placeholder());
    const auto scalars = literal.toUcs4();
    return std::count_if(scalars.cbegin(), scalars.cend(),
                         [](char32_t scalar) { return QChar::isLetter(scalar) || QChar::isMark(scalar); });
}

} // namespace

std::optional<LuneReversePattern> LuneReversePattern::build(const QString& key, const QString& source)
{
    LuneReversePattern pattern;
    pattern.key = key;
    pattern.specificity = letterCount(source);
    if (pattern.specificity < 2)
        return std::nullopt;

    QString expression = u"^"_s;
    qsizetype cursor = 0;
    auto matches = token().globalMatch(source);
    while (matches.hasNext()) {
        const auto match = matches.next();
        const auto number = LuneTemplate::number(match);
        if (!number)
            return std::nullopt;
        expression += QRegularExpression::escape(source.mid(cursor, match.capturedStart() - cursor));
        cursor = match.capturedEnd();
        // A number form reads either of its forms and captures nothing.
        if (match.hasCaptured(2)) {
            expression += u"(?:"_s + QRegularExpression::escape(match.captured(2)) + u'|' +
                          QRegularExpression::escape(match.captured(3)) + u')';
            continue;
        }
        // Lazy, so an earlier placeholder takes the shortest value that lets the rest match: "{0}
        // - {1}" reads "a - b - c" as "a" and "b - c".
        expression += u"(.*?)"_s;
        pattern.indices.append(*number);
    }
    expression += QRegularExpression::escape(source.mid(cursor));
    expression += u'$';

    // Values may contain line breaks, which the dot would not match without this option.
    pattern.regex = QRegularExpression(expression, QRegularExpression::DotMatchesEverythingOption);
    if (!pattern.regex.isValid())
        return std::nullopt;
    // Compile now, while the patterns are built once, so matching only reads.
    pattern.regex.optimize();
    return pattern;
}

std::optional<QStringList> LuneReversePattern::match(const QString& text) const
{
    const auto found = regex.match(text);
    if (!found.hasMatch())
        return std::nullopt;
    qsizetype count = 0;
    // Sized by the highest number, not by the group count: a template holding only {2} gives three
    // arguments, the first two empty.
    if (!indices.isEmpty())
        count = *std::max_element(indices.cbegin(), indices.cend()) + 1;
    QStringList arguments(count);
    for (qsizetype group = 1; group <= indices.size(); ++group) {
        // Groups count from 1 and indices from 0. A number used twice keeps the value of its later
        // group.
        if (found.hasCaptured(int(group)))
            arguments[indices.at(group - 1)] = found.captured(int(group));
    }
    return arguments;
}

} // namespace ferrolune
