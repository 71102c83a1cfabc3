/*
 * Pins which quick actions, saved views and whole lists of actions the validator accepts, and how
 * stored records survive JSON. Small builders make records that pass on their own, and each table
 * row spoils or stretches one field, so a failing row points at one rule. Limits are tested as
 * pairs, the last accepted size beside the first refused one. The later tests touch a real
 * temporary directory, the shell quoting of text and the JSON decoder, which throws where the
 * validator returns false.
 */
#include "core/tools/LuneLocalToolValidation.h"

#include "core/json/JsonText.h"
#include "testsupport/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace luneLocalToolValidationTest {

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

// With the default fill each character takes one byte in UTF-8, so count is also the size in
// bytes. A wider fill separates the two: 341 of 名 at three bytes each make 1023 bytes and pass the
// 1024 limit, while 342 make 1026 and fail, though both are far below 1024 characters.
QString bytes(qsizetype count, char16_t fill = u'a')
{
    return QString(count, QChar(fill));
}

// The defaults form a valid action, so a row overrides just what it tests. Each call draws a new
// id, which lets documentLimits gather a hundred of them without a clash.
LuneQuickAction action(QString name = u"build"_s, QString command = u"make"_s, QString directory = u"/"_s)
{
    return LuneQuickAction{
        QUuid::createUuid(), std::move(name), std::move(command), std::move(directory), {}};
}

// Valid as it stands: an absolute directory and no command. Panes built by separate calls have
// different ids, which a view of several panes depends on.
LuneSavedPane pane(QString directory = u"/tmp"_s, QString command = {})
{
    return LuneSavedPane{QUuid::createUuid(), std::move(directory), std::move(command)};
}

LuneSavedView view(QList<LuneSavedPane> panes, QString name = u"work"_s)
{
    return LuneSavedView{QUuid::createUuid(), std::move(name), std::move(panes), {}};
}

TEST(LuneLocalToolValidationTest, quickCommandEdges)
{
    // One NUL character, not an empty string, so appending it really lengthens the text and puts
    // the NUL inside what is checked.
    const QString nul(QChar(u'\0'));
    // A blank name or command counts as missing. A NUL is refused in the command and the directory
    // but let through in the name. The directory is judged by its form alone: it must be absolute,
    // with no tilde expansion, and need not exist. Its size includes the leading slash, so / plus
    // 4095 characters is the longest accepted.
    const struct
    {
        const char* what;
        LuneQuickAction action;
        bool valid;
    } cases[] = {
        {"plain", action(), true},
        {"blank name", action(u" \n\t"_s), false},
        {"name of 1024 bytes", action(bytes(1024)), true},
        {"name of 1025 bytes", action(bytes(1025)), false},
        {"341 Chinese characters (1023 bytes)", action(bytes(341, u'名')), true},
        {"342 Chinese characters (1026 bytes)", action(bytes(342, u'名')), false},
        {"NUL in the name is not checked", action(u"a"_s + nul), true},
        {"blank command", action(u"n"_s, u"  \n"_s), false},
        {"command of 65536 bytes", action(u"n"_s, bytes(65536)), true},
        {"command of 65537 bytes", action(u"n"_s, bytes(65537)), false},
        {"NUL in the command", action(u"n"_s, u"echo"_s + nul + u"x"_s), false},
        {"directory with a tilde", action(u"n"_s, u"ls"_s, u"~/src"_s), false},
        {"relative directory", action(u"n"_s, u"ls"_s, u"src"_s), false},
        {"missing absolute directory", action(u"n"_s, u"ls"_s, u"/no/such/place"_s), true},
        {"NUL in the directory", action(u"n"_s, u"ls"_s, u"/tmp"_s + nul), false},
        {"directory of 4096 bytes", action(u"n"_s, u"ls"_s, u"/"_s + bytes(4095)), true},
        {"directory of 4097 bytes", action(u"n"_s, u"ls"_s, u"/"_s + bytes(4096)), false},
    };
    // The description is streamed into the failure, since the shared EXPECT line can't tell which
    // row went wrong.
    for (const auto& entry : cases)
        EXPECT_EQ(LuneLocalToolValidation::valid(entry.action), entry.valid) << entry.what;

    // The empty name is the fault here; setting deletedAt must not excuse it.
    LuneQuickAction deleted = action(u""_s);
    deleted.deletedAt = 10;
    EXPECT_FALSE(LuneLocalToolValidation::valid(deleted)) << "a deleted record is checked too";
}

TEST(LuneLocalToolValidationTest, workspaceEdges)
{
    const QString nul(QChar(u'\0'));
    LuneSavedPane twin = pane(u"/a"_s);
    // A copy keeps the id. The directory is then changed so that the two panes differ in
    // everything the row needs, and the shared id is the one ground for refusal.
    LuneSavedPane other = twin;
    other.directory = u"/b"_s;
    // A view holds one to six panes. Unlike a quick action, a pane may have an empty or blank
    // command, but the NUL and 65536-byte rules still hold for it, and one bad pane refuses the
    // view.
    const struct
    {
        const char* what;
        LuneSavedView view;
        bool valid;
    } cases[] = {
        {"one pane", view({pane()}), true},
        {"no pane", view({}), false},
        {"six panes", view({pane(), pane(), pane(), pane(), pane(), pane()}), true},
        {"seven panes", view({pane(), pane(), pane(), pane(), pane(), pane(), pane()}), false},
        {"two panes with one id", view({twin, other}), false},
        {"blank name", view({pane()}, u"  "_s), false},
        {"name of 1025 bytes", view({pane()}, bytes(1025)), false},
        {"empty pane command", view({pane(u"/"_s, u""_s)}), true},
        {"blank pane command", view({pane(u"/"_s, u"   "_s)}), true},
        {"NUL in a pane command", view({pane(u"/"_s, nul)}), false},
        {"pane command of 65537 bytes", view({pane(u"/"_s, bytes(65537))}), false},
        {"relative pane directory", view({pane(u"tmp"_s)}), false},
        {"pane directory of 4097 bytes", view({pane(u"/"_s + bytes(4096))}), false},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(LuneLocalToolValidation::valid(entry.view), entry.valid) << entry.what;
}

TEST(LuneLocalToolValidationTest, directoryExistsFollowsLinksToDirectoriesOnly)
{
    const test::TemporaryDirectory root;
    const QString base = QString::fromStdString(root.path());
    // The file has to exist, so that the check below meets something that is there but is no
    // directory, a different case from the missing path.
    test::writeFile(root.file("file"), "x");
    // The link points back at the temporary directory itself. ASSERT stops the test here, because
    // without the link the later expectation would fail for the wrong reason.
    ASSERT_EQ(::symlink(root.path().c_str(), root.file("link").c_str()), 0);
    EXPECT_TRUE(LuneLocalToolValidation::directoryExists(base));
    EXPECT_TRUE(LuneLocalToolValidation::directoryExists(base + u"/link"_s));
    EXPECT_FALSE(LuneLocalToolValidation::directoryExists(base + u"/file"_s));
    EXPECT_FALSE(LuneLocalToolValidation::directoryExists(base + u"/missing"_s));
    // The answer must not depend on the working directory: run from /, a relative tmp could name a
    // real directory.
    EXPECT_FALSE(LuneLocalToolValidation::directoryExists(u"tmp"_s));
}

TEST(LuneLocalToolValidationTest, shellQuoteMakesOneSingleQuotedWord)
{
    // A single quote can't be escaped inside single quotes, so it becomes three steps: close the
    // quotes, add a backslashed quote, open them again. it's turns into 'it'\''s', which the shell
    // joins into one word.
    EXPECT_EQ(LuneLocalToolValidation::shellQuote(u"/tmp/it's"_s), u"'/tmp/it'\\''s'"_s);
    // Empty text still needs a pair of quotes, or the word would vanish from the command line.
    EXPECT_EQ(LuneLocalToolValidation::shellQuote(u""_s), u"''"_s);
    // Inside single quotes the newline stays part of the word and $c is not expanded, so neither
    // needs escaping.
    EXPECT_EQ(LuneLocalToolValidation::shellQuote(u"a b\n$c"_s), u"'a b\n$c'"_s);
}

TEST(LuneLocalToolValidationTest, documentLimits)
{
    // A list of 100 actions is the largest accepted; the copy below grows to 101 and is refused
    // for its length alone.
    QList<LuneQuickAction> hundred;
    for (int index = 0; index < 100; ++index)
        hundred.append(action());
    EXPECT_TRUE(LuneLocalToolValidation::validDocument(hundred));
    QList<LuneQuickAction> tooMany = hundred;
    tooMany.append(action());
    EXPECT_FALSE(LuneLocalToolValidation::validDocument(tooMany));
    // The same valid record twice, so the repeated id is what refuses the list.
    QList<LuneQuickAction> twins{hundred.at(0), hundred.at(0)};
    EXPECT_FALSE(LuneLocalToolValidation::validDocument(twins));
    // A deleted record still counts: its relative directory refuses the whole list, even next to a
    // valid action.
    LuneQuickAction badDeleted = action(u"n"_s, u"ls"_s, u"relative"_s);
    badDeleted.deletedAt = 1;
    EXPECT_FALSE(LuneLocalToolValidation::validDocument(QList<LuneQuickAction>{action(), badDeleted}));
}

TEST(LuneLocalToolRecordsTest, uuidsAndDeletedAtAsStored)
{
    // The input mixes what the decoder must tolerate: a lowercase id, a null deletedAt and an
    // unknown key.
    const auto read = decodeJsonText<QList<LuneSavedView>>(
        R"([{"id":"6f1c2a4e-93b1-4c1e-8f0a-1b2c3d4e5f60","name":"w","deletedAt":null,"extra":1,
            "panes":[{"id":"6F1C2A4E-93B1-4C1E-8F0A-1B2C3D4E5F61","directory":"/","command":""}]}])");
    ASSERT_EQ(read.size(), 1);
    EXPECT_FALSE(read[0].deletedAt.has_value());
    // Writing normalises the record. The view's id went in as lowercase and comes out as
    // uppercase; the absent deletedAt is left out, not written as null, and the unknown key is
    // dropped.
    const std::string written = dumpJson(encodeJson(read));
    EXPECT_NE(written.find(R"("id":"6F1C2A4E-93B1-4C1E-8F0A-1B2C3D4E5F60")"), std::string::npos) << written;
    EXPECT_EQ(written.find("deletedAt"), std::string::npos) << written;
    EXPECT_EQ(written.find("extra"), std::string::npos) << written;
    EXPECT_TRUE(decodeJsonText<QList<LuneQuickAction>>("[]").isEmpty());
    // A malformed id throws during decoding, so such a record never reaches the validator. The
    // next case does the same for missing fields: they are an error, not filled with defaults.
    EXPECT_THROW(decodeJsonText<QList<LuneQuickAction>>(
                     R"([{"id":"not-a-uuid","name":"n","command":"c","directory":"/"}])"),
                 JsonDecodeError);
    EXPECT_THROW(decodeJsonText<QList<LuneQuickAction>>(R"([{"id":"6F1C2A4E-93B1-4C1E-8F0A-1B2C3D4E5F60"}])"),
                 JsonDecodeError);
}

} // namespace

} // namespace luneLocalToolValidationTest
