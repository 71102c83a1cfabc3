#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <optional>

namespace ferrolune {

// The numbered placeholders {0}, {1}, … of a message template.
class LuneTemplate
{
public:
    LuneTemplate() = delete;

    // \{([0-9]+)\}, compiled once per process.
    static const QRegularExpression& placeholder();
    // The number a placeholder match stands for, when its digits form one.
    static std::optional<qsizetype> number(const QRegularExpressionMatch& match);
    // Puts each argument in place of its placeholders. A placeholder without an
    // argument stays as written; placeholders inside arguments are not expanded.
    static QString substitute(const QString& text, const QStringList& arguments);
};

} // namespace ferrolune
