#include "SourceLiterals.h"
#include "core/localization/LuneEnglishCatalog.h"

#include <QSet>
#include <gtest/gtest.h>

namespace catalogKeysInCodeTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

struct LiteralCase
{
    const char* name;
    QString source;
    QStringList literals;
};

TEST(SourceLiterals, CppReadsEachLiteralAsTheCompilerJoinsIt)
{
    const LiteralCase cases[] = {
        {"Suffixed", u"LuneL(u\"复制\"_s, 3);"_s, {u"复制"_s}},
        {"Adjacent", u"x(u\"前半\"\n   u\"后半\"_s)"_s, {u"前半后半"_s}},
        {"AdjacentAcrossComment", u"u\"a\" /* b */ \"c\" // \"d\"\n\"e\"; \"f\""_s, {u"ace"_s, u"f"_s}},
        {"Escapes", u"\"a\\nb\\\"c\\u00b7\\x41\\101\\\\\""_s, {u"a\nb\"c\u00b7AA\\"_s}},
        {"Raw", u"uR\"re(^\"(x)\")re\"_s, \"y\""_s, {u"^\"(x)\""_s, u"y"_s}},
        {"CharactersAndSeparators", u"c == u'\"' ? 1'000 : '\\''; \"z\""_s, {u"z"_s}},
        {"MacroArgument", u"QStringLiteral(\"最多\")"_s, {u"最多"_s}},
        {"IdentifierEndingInU", u"menu\"x\""_s, {u"x"_s}},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(cppStringLiterals(entry.source), entry.literals) << entry.name;
}

TEST(SourceLiterals, ScriptReadsBothQuotesAndSkipsComments)
{
    const LiteralCase cases[] = {
        {"DoubleQuoted", u"text: Localized.text(\"刷新\")"_s, {u"刷新"_s}},
        {"Ternary", u"Localized.text(on ? \"已选择\" : '未选择')"_s, {u"已选择"_s, u"未选择"_s}},
        {"Escapes", u"\"a\\n\\\"b\\u00b7\\u{4e00}\\x41\""_s, {u"a\n\"b\u00b7一A"_s}},
        {"Comments", u"// \"x\"\n/* 'y' */ 'it\\'s'"_s, {u"it's"_s}},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(scriptStringLiterals(entry.source), entry.literals) << entry.name;
}

// Every literal of the program's own code: the keys it hands to LuneL and Localized.text, and
// those its tables hold (features, settings pages, agents, demo records) and hand on.
QSet<QString> literalsOfTheCode()
{
    QSet<QString> literals;
    for (const ProgramSource& source : programSources()) {
        for (const QString& literal : source.literals())
            literals.insert(literal);
    }
    return literals;
}

// An entry no code asks for is a text the program no longer builds: its English never shows.
TEST(LocalizationCatalog, EveryEntryIsAskedForByTheCode)
{
    const QSet<QString> literals = literalsOfTheCode();
    ASSERT_TRUE(literals.contains(u"对话"_s)) << "the feature table's titles are read";
    for (const auto& row : LuneEnglishCatalog::rows())
        EXPECT_TRUE(literals.contains(row.key)) << "no code asks for: " << row.key.toStdString();
}

} // namespace

} // namespace catalogKeysInCodeTest
