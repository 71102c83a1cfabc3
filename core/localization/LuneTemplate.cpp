#include "core/localization/LuneTemplate.h"

using namespace Qt::StringLiterals;

namespace ferrolune {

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
    QString result;
    qsizetype cursor = 0;
    auto matches = placeholder().globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        const auto index = number(match);
        if (!index || *index >= arguments.size())
            continue;
        result += QStringView(text).mid(cursor, match.capturedStart() - cursor);
        result += arguments.at(*index);
        cursor = match.capturedEnd();
    }
    result += QStringView(text).mid(cursor);
    return result;
}

} // namespace ferrolune
