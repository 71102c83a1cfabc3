#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <optional>

namespace ferrolune {

// Recognises a text rendered from one catalog template (in either language)
// and recovers the values that were put into its placeholders.
struct LuneReversePattern
{
    // The Chinese catalog key the pattern stands for.
    QString key;
    // The source text with its literal parts escaped and each placeholder captured.
    QRegularExpression regex;
    // The placeholder number each capture group holds, in group order.
    QList<qsizetype> indices;
    // Letters (Unicode L and M) of the source outside its placeholders.
    qsizetype specificity = 0;

    // A source with fewer than two letters outside its placeholders would match
    // almost anything, so it yields no pattern.
    static std::optional<LuneReversePattern> build(const QString& key, const QString& source);

    // The arguments, indexed by placeholder number, when `text` matches as a whole.
    std::optional<QStringList> match(const QString& text) const;
};

} // namespace ferrolune
