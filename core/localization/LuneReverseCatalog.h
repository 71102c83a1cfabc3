#pragma once

#include "core/localization/LuneLocalizedMessage.h"
#include "core/localization/LuneReversePattern.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace ferrolune {

// Finds the catalog message behind a text that arrived already rendered:
// an exact English text, or a text that one template produced with values.
class LuneReverseCatalog
{
public:
    // `catalog` maps Chinese templates to English texts.
    explicit LuneReverseCatalog(const QHash<QString, QString>& catalog);

    // Built once per process from the English catalog.
    static const LuneReverseCatalog& shared();

    // The Chinese key of an English text; of several, the first in standard string order.
    std::optional<QString> chineseKey(const QString& english) const;
    // The first pattern, most specific first, that matches the whole text.
    std::optional<LuneLocalizedMessage> match(const QString& text) const;

    const QList<LuneReversePattern>& patterns() const { return m_patterns; }

    // Code-point order after canonical composition.
    static bool standardLess(const QString& left, const QString& right);

private:
    QHash<QString, QString> m_chineseByEnglish;
    QList<LuneReversePattern> m_patterns;
};

} // namespace ferrolune
