/*
 * Holds the English catalog to its rules by walking LuneEnglishCatalog::rows() in each test, so a
 * new entry is checked without being listed here. Placeholders, blanks, colons and line breaks are
 * compared between a key and its English, because code joins and fills either text the same way.
 * Where a rule concerns only some rows, a counter or a known entry shows that the loop really met
 * such rows, since a loop that matched nothing would pass.
 */
#include "core/localization/LuneEnglishCatalog.h"
#include "core/localization/LuneTemplate.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

namespace englishCatalogTableTest {

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

// Returns the whole matches in text order with repeats kept, so comparing two lists also catches
// swapped or doubled placeholders.
QStringList placeholdersOf(const QString& text)
{
    QStringList found;
    auto matches = LuneTemplate::placeholder().globalMatch(text);
    while (matches.hasNext())
        found.append(matches.next().captured());
    return found;
}

TEST(LocalizationCatalog, HoldsEveryKeyOnceAndTheLookupTableAgrees)
{
    const auto& rows = LuneEnglishCatalog::rows();
    ASSERT_FALSE(rows.isEmpty());
    const auto& values = LuneEnglishCatalog::values();
    QSet<QString> keys;
    for (const auto& row : rows) {
        EXPECT_FALSE(keys.contains(row.key)) << row.key.toStdString();
        keys.insert(row.key);
        EXPECT_FALSE(row.english.isEmpty()) << row.key.toStdString();
        // A key missing from the lookup table gives an empty string, which fails here because the
        // English was just required to be non-empty.
        EXPECT_EQ(values.value(row.key), row.english) << row.key.toStdString();
    }
    // With the keys unique and each one found, equal sizes mean the lookup table holds nothing
    // beyond the rows.
    EXPECT_EQ(values.size(), rows.size());
}

TEST(LocalizationCatalog, EnglishKeepsThePlaceholdersOfItsKeyInOrder)
{
    qsizetype templated = 0;
    for (const auto& row : LuneEnglishCatalog::rows()) {
        const auto placeholders = placeholdersOf(row.key);
        EXPECT_EQ(placeholdersOf(row.english), placeholders) << row.key.toStdString();
        if (placeholders.isEmpty())
            continue;
        ++templated;
        // Numbering starts at zero, so a key whose only placeholder is {1} fails.
        EXPECT_TRUE(row.key.contains(u"{0}"_s)) << row.key.toStdString();

        // Rendered with as many values as placeholders, nothing of a placeholder is left.
        QStringList arguments;
        for (qsizetype i = 0; i < placeholders.size(); ++i)
            arguments.append(u"v"_s);
        const QString rendered = LuneTemplate::substitute(row.english, arguments);
        // Both patterns are searched because a number form such as {0:day|days} must be resolved
        // as well as a plain {0}.
        EXPECT_FALSE(rendered.contains(LuneTemplate::placeholder()) ||
                     rendered.contains(LuneTemplate::numberForm()))
            << row.english.toStdString();
    }
    EXPECT_GT(templated, 0);
}

// The placeholders a key counts with: each followed by a measure word ("{0} 个项目", "{1} 天"),
// not an ordinal ("第 {0} 行").
QList<qsizetype> countsOf(const QString& key)
{
    // The two lookbehinds reject an ordinal with and without a blank: "{0} 天" yields 0, while "第
    // {0} 行" yields nothing although 行 is in the list.
    static const QRegularExpression count(
        u"(?<!第)(?<!第 )\\{([0-9]+)\\} ?(?:个|项|条|件|天|小时|分钟|秒|字符|次|行|位)"_s);
    QList<qsizetype> found;
    auto matches = count.globalMatch(key);
    while (matches.hasNext())
        found.append(matches.next().captured(1).toLongLong());
    return found;
}

// A count in English is followed by its noun's number form ("{0} {0:day|days}"), never by a
// plural that would read "1 days"; a label ("Items: {0}") needs none.
TEST(LocalizationCatalog, CountsTakeTheirNumberFormInEnglish)
{
    qsizetype counted = 0;
    for (const auto& row : LuneEnglishCatalog::rows()) {
        for (const qsizetype number : countsOf(row.key)) {
            ++counted;
            // Looks for the placeholder, a blank, at most one word between, and a word ending in
            // s. "{0} days" and "{0} new items" match, but "{0} {0:day|days}" does not, because a
            // brace follows the blank. The s alone decides, so "{0} is" matches too.
            const QRegularExpression plural(
                u"\\{%1\\}\\s+(?:[A-Za-z]+\\s+)?[A-Za-z]*[a-z]s\\b"_s.arg(number));
            EXPECT_FALSE(row.english.contains(plural)) << row.english.toStdString();
        }
    }
    EXPECT_GT(counted, 0);
}

TEST(LocalizationCatalog, FragmentsKeepTheirBlanksAndLabelsEndInAColon)
{
    for (const auto& row : LuneEnglishCatalog::rows()) {
        EXPECT_EQ(row.key.startsWith(u' '), row.english.startsWith(u' ')) << row.key.toStdString();
        // A label's English colon takes the blank its full-width colon holds.
        if (row.key.endsWith(u"："_s))
            EXPECT_TRUE(row.english.trimmed().endsWith(u':')) << row.key.toStdString();
        else
            EXPECT_EQ(row.key.endsWith(u' '), row.english.endsWith(u' ')) << row.key.toStdString();
    }
    const auto& values = LuneEnglishCatalog::values();
    // These two keys differ only in the final blank, so a lookup that trimmed its key could not
    // tell them apart.
    EXPECT_EQ(values.value(u"剩余 "_s), u"Remaining "_s);
    EXPECT_EQ(values.value(u"剩余"_s), u"Remaining"_s);
    EXPECT_EQ(values.value(u"CLI 版本："_s), u"CLI version: "_s);
}

TEST(LocalizationCatalog, AnEnglishTextServesAtMostTwoKeys)
{
    QHash<QString, QStringList> keysByEnglish;
    // Turns the catalog round, so that keys sharing one English text end up in the same list.
    for (const auto& row : LuneEnglishCatalog::rows())
        keysByEnglish[row.english].append(row.key);
    QStringList shared;
    for (auto it = keysByEnglish.cbegin(); it != keysByEnglish.cend(); ++it) {
        EXPECT_LE(it->size(), 2) << it.key().toStdString();
        if (it->size() == 2)
            shared.append(it.key());
    }
    // A text known to serve two keys proves that the grouping finds pairs.
    EXPECT_TRUE(shared.contains(u"Finished"_s));
}

TEST(LocalizationCatalog, LineBreaksBelongToKeyAndValue)
{
    qsizetype multiline = 0;
    for (const auto& row : LuneEnglishCatalog::rows()) {
        EXPECT_EQ(row.key.count(u'\n'), row.english.count(u'\n')) << row.key.toStdString();
        if (row.key.contains(u'\n'))
            ++multiline;
        // Only \n may break a line in a key; a carriage return or tab is refused.
        EXPECT_FALSE(row.key.contains(u'\r') || row.key.contains(u'\t')) << row.key.toStdString();
    }
    EXPECT_GT(multiline, 0);
}

// This build runs on Linux: no text may send the user to a macOS facility.
TEST(LocalizationCatalog, NamesNoMacFacility)
{
    // Word boundaries let "Macro" pass, and the lookahead allows "Terminal ·" and "Terminal
    // workspaces". Only the (?i:) group ignores case. Keys are searched as well as the English
    // because the pattern includes Chinese terms.
    static const QRegularExpression mac(
        u"\\bMac\\b|macOS|Finder|Keychain|钥匙串|⌘|AppKit|SF Symbols|\\bzsh\\b|"
        u"\\bTerminal\\b(?! ·| workspaces)|刘海|菜单栏|登录项|系统设置的|"
        u"(?i:\\bnotch\\b|menu bar|login item)|\\.command\\b|System Settings|Reduce Motion"_s);
    for (const auto& row : LuneEnglishCatalog::rows()) {
        EXPECT_FALSE(row.key.contains(mac)) << row.key.toStdString();
        EXPECT_FALSE(row.english.contains(mac)) << row.english.toStdString();
    }
}

} // namespace

} // namespace englishCatalogTableTest
