#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <optional>

namespace ferrolune {

// The numbered placeholders {0}, {1}, … of a message template, and the number forms
// {0:day|days} that give a count's noun its form in English: the first form when the value is
// exactly 1, the second otherwise.
class LuneTemplate
{
public:
    LuneTemplate() = delete;

    // \{([0-9]+)\}, compiled once per process.
    static const QRegularExpression& placeholder();
    // \{([0-9]+):([^{}|]*)\|([^{}|]*)\}: the placeholder whose value decides, then the two forms.
    static const QRegularExpression& numberForm();
    // The number a placeholder match stands for, when its digits form one.
    static std::optional<qsizetype> number(const QRegularExpressionMatch& match);
    // Puts each argument in place of its placeholders, and each number form's form for its
    // argument. A placeholder or form without an argument stays as written; placeholders inside
    // arguments are not expanded.
    static QString substitute(const QString& text, const QStringList& arguments);
};

} // namespace ferrolune
