#include "core/localization/LuneTemplate.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

// `text` with each match of `expression` replaced by what `replacement` makes of it; a match it
// makes nothing of stays as written.
template <typename Replacement>
QString replaceMatches(const QString& text, const QRegularExpression& expression, Replacement replacement)
{
    QString result;
    qsizetype cursor = 0;
    auto matches = expression.globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        const std::optional<QString> replaced = replacement(match);
        if (!replaced)
            continue;
        result += QStringView(text).mid(cursor, match.capturedStart() - cursor);
        result += *replaced;
        cursor = match.capturedEnd();
    }
    result += QStringView(text).mid(cursor);
    return result;
}

} // namespace

const QRegularExpression& LuneTemplate::placeholder()
{
    static const QRegularExpression expression = [] {
        QRegularExpression built(u"\\{([0-9]+)\\}"_s);
        // Compiled here, inside the once-initialisation, so threads only ever read it.
        built.optimize();
        return built;
    }();
    return expression;
}

const QRegularExpression& LuneTemplate::numberForm()
{
    static const QRegularExpression expression = [] {
        QRegularExpression built(u"\\{([0-9]+):([^{}|]*)\\|([^{}|]*)\\}"_s);
        built.optimize();
        return built;
    }();
    return expression;
}

std::optional<qsizetype> LuneTemplate::number(const QRegularExpressionMatch& match)
{
    bool ok = false;
    const auto value = match.capturedView(1).toLongLong(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    return qsizetype(value);
}

QString LuneTemplate::substitute(const QString& text, const QStringList& arguments)
{
    const auto argument = [&arguments](const QRegularExpressionMatch& match) -> std::optional<QString> {
        const auto index = number(match);
        if (!index || *index >= arguments.size())
            return std::nullopt;
        return arguments.at(*index);
    };
    // Number forms first: a form holds no braces, so it cannot make a placeholder.
    const QString formed =
        replaceMatches(text, numberForm(), [&argument](const QRegularExpressionMatch& match) {
            const std::optional<QString> value = argument(match);
            return value ? std::optional(match.captured(*value == u"1" ? 2 : 3)) : std::nullopt;
        });
    return replaceMatches(formed, placeholder(), argument);
}

} // namespace ferrolune
