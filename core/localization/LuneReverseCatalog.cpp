/*
 * Indexes the Chinese-to-English catalog backwards: a hash for exact English texts, and a list of
 * patterns for texts with values filled in. The constructor sorts the entries first, because a
 * QHash iterates in no fixed order, and both the key kept for a repeated English text and the
 * order of equally specific patterns depend on it. After construction the lookups only read.
 */
#include "core/localization/LuneReverseCatalog.h"

#include "core/localization/LuneEnglishCatalog.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

QList<uint> standardForm(const QString& text)
{
    // Code points are compared instead of UTF-16 units because the two orders differ: a surrogate
    // pair starts at 0xD800 and would sort before U+FF01, although its character is above U+FFFF.
    return text.normalized(QString::NormalizationForm_C).toUcs4();
}

bool lessInOrder(const QList<uint>& a, const QList<uint>& b)
{
    return std::lexicographical_compare(a.cbegin(), a.cend(), b.cbegin(), b.cend());
}

} // namespace

bool LuneReverseCatalog::standardLess(const QString& left, const QString& right)
{
    return lessInOrder(standardForm(left), standardForm(right));
}

LuneReverseCatalog::LuneReverseCatalog(const QHash<QString, QString>& catalog)
{
    struct Entry
    {
        QList<uint> order;
        QString key;
        QString english;
    };
    QList<Entry> entries;
    entries.reserve(catalog.size());
    for (auto it = catalog.cbegin(); it != catalog.cend(); ++it)
        entries.append({standardForm(it.key()), it.key(), it.value()});
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.order != b.order)
            return lessInOrder(a.order, b.order);
        // Distinct keys that compose to the same text still get one fixed order.
        return a.key < b.key;
    });

    // Ascending order, so the first key seen for an English text is the one to keep.
    for (const auto& entry : entries) {
        if (!m_chineseByEnglish.contains(entry.english))
            m_chineseByEnglish.insert(entry.english, entry.key);
    }

    for (const auto& entry : entries) {
        // Without a literal {0} in the key there is no pattern; such entries are found by exact
        // lookup.
        if (!entry.key.contains(u"{0}"_s))
            continue;
        // Both sources are filed under the Chinese key, so text rendered in either language leads
        // back to the same message.
        for (const auto& source : {entry.key, entry.english}) {
            if (auto pattern = LuneReversePattern::build(entry.key, source))
                m_patterns.append(std::move(*pattern));
        }
    }
    // Stable, so patterns of equal specificity keep the entry order set above, the Chinese source
    // before the English one.
    std::stable_sort(m_patterns.begin(), m_patterns.end(),
                     [](const LuneReversePattern& a, const LuneReversePattern& b) {
                         return a.specificity > b.specificity;
                     });
}

const LuneReverseCatalog& LuneReverseCatalog::shared()
{
    static const LuneReverseCatalog catalog(LuneEnglishCatalog::values());
    return catalog;
}

std::optional<QString> LuneReverseCatalog::chineseKey(const QString& english) const
{
    const auto it = m_chineseByEnglish.constFind(english);
    if (it == m_chineseByEnglish.cend())
        return std::nullopt;
    return *it;
}

std::optional<LuneLocalizedMessage> LuneReverseCatalog::match(const QString& text) const
{
    for (const auto& pattern : m_patterns) {
        if (auto arguments = pattern.match(text))
            return LuneLocalizedMessage{pattern.key, std::move(*arguments)};
    }
    return std::nullopt;
}

} // namespace ferrolune
