// The change preview's fixed English sentences become notes in the interface language; the
// entries stay as the planner wrote them.
#include "app/hooks/OfficialHookPreviewText.h"

#include "tests/core/model/SharedLanguage.h"

#include <gtest/gtest.h>

namespace officialHookPreviewTextTest {

using namespace ferrolune;
using namespace ferrolune::test;
using namespace Qt::StringLiterals;

namespace {

// As the planner writes a preview: keys in order, two spaces, "/" unescaped.
const QString entries = uR"({
  "hooks": [
    {
      "entry": {
        "command": "'/home/u/.local/share/Ferrolune/bin/ferrolune-hook' --event Stop"
      },
      "event": "Stop"
    }
  ],
  "operation": "enable",
  "privateBackupRequired": true,
  "provider": "claude",
  "statusLine": null
})"_s;

// Builds a full preview out of the bare entries by adding the two sentence lines, so a test can
// expect exactly `entries` back once the sentences are lifted out. The purpose goes in unescaped,
// so it must hold no quote or backslash.
QString withSentences(const QString& purpose)
{
    QString preview = entries;
    // Each insertion lands in front of an existing key, which keeps the keys in alphabetical
    // order: formatting before hooks, purpose between provider and statusLine.
    preview.insert(
        preview.indexOf(u"  \"hooks\""_s),
        u"  \"formatting\": \"Changed hooks/statusLine are formatted with the existing indentation; "
        "unrelated top-level fields retain their bytes.\",\n"_s);
    // The search includes the indentation and the quotes, so it cannot hit the word statusLine
    // inside the formatting sentence inserted just before.
    preview.insert(preview.indexOf(u"  \"statusLine\""_s), u"  \"purpose\": \""_s + purpose + u"\",\n"_s);
    return preview;
}

TEST(OfficialHookPreviewTextTest, FixedSentencesBecomeNotesInTheInterfaceLanguage)
{
    // The expected notes put the purpose first and the formatting sentence second, the reverse of
    // their order in the JSON.
    struct Case
    {
        LuneLanguage language;
        QString purpose;
        QStringList notes;
    };
    const Case cases[] = {
        {LuneLanguage::simplifiedChinese,
         u"Enable official local status hooks and optional status-line quota"_s,
         {u"启用官方本机状态事件，以及可选的状态栏额度。"_s,
          u"改动的 hooks 与 statusLine 沿用文件现有的缩进；其他顶层字段逐字节保持不变。"_s}},
        {LuneLanguage::simplifiedChinese,
         u"Remove exact Ferrolune-owned entries; preserve later user changes"_s,
         {u"只移除 Ferrolune 自有的条目，保留你之后做的改动。"_s,
          u"改动的 hooks 与 statusLine 沿用文件现有的缩进；其他顶层字段逐字节保持不变。"_s}},
        {LuneLanguage::english,
         u"Remove exact Ferrolune-owned entries; preserve later user changes"_s,
         {u"Removes only Ferrolune's own entries and keeps the changes you made later."_s,
          u"Changed hooks and statusLine keep the file's existing indentation; other top-level fields stay "
          "byte for byte."_s}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.purpose.toStdString());
        // The language has to be in place before make() runs, because the notes are compared as
        // finished text in that language.
        const SharedLanguage language(item.language);
        const OfficialHookPreviewText text = OfficialHookPreviewText::make(withSentences(item.purpose));
        EXPECT_EQ(text.notes, item.notes);
        // Compared as a whole string: both sentence lines must go with their line breaks, while
        // indentation, key order and the bare slashes in the command path stay untouched.
        EXPECT_EQ(text.entries, entries);
    }
}

// Kimi Code's preview is TOML: its sentences come as the leading comments.
TEST(OfficialHookPreviewTextTest, TomlCommentSentencesBecomeNotes)
{
    // Ends without a line break on purpose. The preview adds one, and the expected entries lack
    // it, as they lack the blank line after the comments.
    const QString tables =
        u"[[hooks]]\nevent = \"TurnStarted\"\ncommand = \"'/h/ferrolune-hook' --event TurnStarted\"\n"
        u"timeout = 5"_s;
    const QString preview =
        u"# Enable official local turn start and interruption hooks\n"
        u"# Only Ferrolune's [[hooks]] tables are appended or taken out; every other line keeps its bytes.\n\n"_s +
        tables + u"\n"_s;
    struct Case
    {
        LuneLanguage language;
        QStringList notes;
    };
    const Case cases[] = {
        {LuneLanguage::simplifiedChinese,
         {u"启用官方本机轮次开始与中断事件。"_s,
          u"只追加或取出 Ferrolune 自有的 [[hooks]] 表；其他各行逐字节保持不变。"_s}},
        {LuneLanguage::english,
         {u"Enables the official local turn start and interruption hooks."_s,
          u"Only Ferrolune's own [[hooks]] tables are appended or taken out; every other line stays byte for byte."_s}},
    };
    for (const Case& item : cases) {
        const SharedLanguage language(item.language);
        const OfficialHookPreviewText text = OfficialHookPreviewText::make(preview);
        EXPECT_EQ(text.notes, item.notes);
        EXPECT_EQ(text.entries, tables);
    }
}

// Text that is not recognised gives no notes and comes back whole, so nothing the user should see
// is lost.
TEST(OfficialHookPreviewTextTest, WhatItDoesNotKnowStaysVerbatim)
{
    const SharedLanguage language(LuneLanguage::simplifiedChinese);
    // Four ways to miss: braces around something that is not JSON, valid JSON that is not an
    // object, a TOML comment with an unknown sentence, and a well-formed object whose two
    // sentences are both altered. Removing "Changed" spoils the formatting sentence, and the
    // purpose is an unknown one.
    for (const QString& preview : {u"{\n  \"hooks\": [...]\n}\n<b>not JSON</b>"_s, u"[]"_s,
                                   u"# Another sentence\n[[hooks]]\nevent = \"Stop\""_s,
                                   withSentences(u"Another purpose"_s).remove(u"Changed"_s)}) {
        SCOPED_TRACE(preview.toStdString());
        const OfficialHookPreviewText text = OfficialHookPreviewText::make(preview);
        EXPECT_TRUE(text.notes.isEmpty());
        EXPECT_EQ(text.entries, preview);
    }
}

} // namespace

} // namespace officialHookPreviewTextTest
