#include "SourceLiterals.h"
#include "core/localization/LuneEnglishCatalog.h"
#include "core/localization/LuneList.h"
#include "tests/core/storage/ScopedLanguage.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace textJoinsTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

// The line of `text` that holds `position`, counted from 1.
qsizetype lineOf(const QString& text, qsizetype position)
{
    return QStringView(text).left(position).count(u'\n') + 1;
}

TEST(TextJoins, NamesJoinInTheInterfaceLanguage)
{
    const struct
    {
        const char* name;
        QStringList names;
        QString chinese;
        QString english;
    } cases[] = {
        {"none", {}, QString(), QString()},
        {"one", {u"Codex"_s}, u"Codex"_s, u"Codex"_s},
        {"three",
         {u"修复登录"_s, u"Codex"_s, u"3 天前"_s},
         u"修复登录、Codex、3 天前"_s,
         u"修复登录, Codex, 3 天前"_s},
        // A name's braces are its own text, not placeholders.
        {"braces", {u"{1}"_s, u"{0}"_s, u"{0:a|b}"_s}, u"{1}、{0}、{0:a|b}"_s, u"{1}, {0}, {0:a|b}"_s},
    };
    for (const auto& entry : cases) {
        {
            const ScopedLanguage chinese(LuneLanguage::simplifiedChinese);
            EXPECT_EQ(LuneList::join(entry.names).toStdString(), entry.chinese.toStdString()) << entry.name;
        }
        const ScopedLanguage english(LuneLanguage::english);
        EXPECT_EQ(LuneList::join(entry.names).toStdString(), entry.english.toStdString()) << entry.name;
    }
}

// Names shown to a person are joined by one function, in the interface language's way. A list
// separator written anywhere else is a join that passed it by: in C++ a QString literal of one
// (u"…", QStringLiteral("…"); a plain "…" is bytes), in QML a join with one, in the catalog a
// template of placeholders and separators alone.
TEST(TextJoins, NamesAreJoinedByOneFunction)
{
    static const QRegularExpression cppSeparator(u"(?:\\bu\"|QStringLiteral\\(\\s*\")(?:, |,|、|，)\""_s);
    static const QRegularExpression scriptJoin(u"\\.join\\(\\s*[\"'](?:, |,|、|，)[\"']\\s*\\)"_s);
    for (const ProgramSource& source : programSources()) {
        auto matches = (source.cpp ? cppSeparator : scriptJoin).globalMatch(source.text);
        while (matches.hasNext()) {
            const auto match = matches.next();
            ADD_FAILURE() << "a separator of its own: " << source.path.toStdString() << ":"
                          << lineOf(source.text, match.capturedStart()) << ": "
                          << match.captured().toStdString();
        }
    }
    static const QRegularExpression joinTemplate(u"^\\{[0-9]+\\}(?:(?:, ?|、|，)\\{[0-9]+\\})+$"_s);
    for (const auto& row : LuneEnglishCatalog::rows()) {
        if (row.key != u"{0}、{1}"_s) {
            EXPECT_FALSE(row.key.contains(joinTemplate)) << "a join of its own: " << row.key.toStdString();
        }
    }
}

} // namespace

} // namespace textJoinsTest
