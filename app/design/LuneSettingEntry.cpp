/*
 * Searches a setting's title, keywords and page title for a query, ignoring case, spaces and
 * hyphens.
 */
#include "app/design/LuneSettingEntry.h"

namespace ferrolune {

namespace {

QString normalized(const QString& text)
{
    QString result;
    result.reserve(text.size());
    // Canonically equivalent texts compare equal: "café" composed or decomposed.
    for (const QChar character : text.toLower().normalized(QString::NormalizationForm_C)) {
        if (!character.isSpace() && character != u'-')
            result.append(character);
    }
    return result;
}

} // namespace

bool LuneSettingEntry::matches(const QString& query) const
{
    const auto needle = normalized(query);
    // Every string contains the empty one, so a query of only spaces or hyphens is rejected first.
    return !needle.isEmpty() && normalized(title + keywords + ferrolune::title(page)).contains(needle);
}

} // namespace ferrolune
