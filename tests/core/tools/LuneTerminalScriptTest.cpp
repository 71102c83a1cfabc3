/*
 * Checks the shell scripts that open a saved pane in a terminal: first as exact text, then for
 * what they leak or refuse, and last by running them. A script sets the window title, enters the
 * directory, runs the command if there is one, reports its exit code and hands over to a login
 * shell. The interface language is switched by a scoped object that has to be alive when the
 * script is made, since the messages are written into the text at that moment. Expected texts
 * cover both bash and zsh, which differ in how they print.
 */
#include "core/tools/LuneTerminalScript.h"

#include "core/storage/LuneLocalToolError.h"
#include "core/tools/LuneLocalToolValidation.h"
#include "platform/ChildProcess.h"
#include "tests/core/localization/ChineseText.h"
#include "tests/core/storage/ScopedLanguage.h"
#include "testsupport/TemporaryDirectory.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

namespace luneTerminalScriptTest {

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

LuneSavedPane pane(QString directory, QString command)
{
    return LuneSavedPane{QUuid::createUuid(), std::move(directory), std::move(command)};
}

TEST(LuneTerminalScriptTest, goldenTextsInBothFlavoursAndLanguages)
{
    // This part is the same for both shells and both languages. The title goes to printf as an
    // argument for %s, shell-quoted, so a percent sign in it is not read as a format. The doubled
    // backslashes leave \033 and \007 in the script for printf to turn into control characters.
    const QString header = u"# Ferrolune Saved View \u2014 opened only by the user's explicit action.\n"
                           u"printf '\\033]0;%s\\007' 'Shop - /tmp/it'\\''s'\n"_s;
    // A blank or empty command leaves out the run and status lines, so the script goes straight
    // from cd to the login shell. Any other command is passed on exactly as typed: the outer
    // spaces of " make 'x' " and the newline in "a\nb" survive inside the quotes. The status is
    // saved to a variable at once, because the next command would overwrite $?, and the message
    // uses double quotes so that the variable expands.
    const struct
    {
        LuneLanguage language;
        QString shell;
        QString command;
        QString text;
    } cases[] = {
        {LuneLanguage::simplifiedChinese, u"/bin/zsh"_s, u" \n "_s,
         u"#!/bin/zsh\n"_s + header +
             u"cd -- '/tmp/it'\\''s' || { print -r -- '工作目录不可用'; exit 1; }\n"
             u"exec /bin/zsh -l\n"_s},
        {LuneLanguage::simplifiedChinese, u"/bin/zsh"_s, u" make 'x' "_s,
         u"#!/bin/zsh\n"_s + header +
             u"cd -- '/tmp/it'\\''s' || { print -r -- '工作目录不可用'; exit 1; }\n"
             u"/bin/zsh -lc ' make '\\''x'\\'' '\n"
             u"lune_command_status=$?\n"
             u"print -r -- \"命令已结束 · 退出码 $lune_command_status\"\n"
             u"exec /bin/zsh -l\n"_s},
        {LuneLanguage::simplifiedChinese, u"/bin/bash"_s, u""_s,
         u"#!/bin/bash\n"_s + header +
             u"cd -- '/tmp/it'\\''s' || { printf '%s\\n' '工作目录不可用'; exit 1; }\n"
             u"exec /bin/bash -l\n"_s},
        {LuneLanguage::simplifiedChinese, u"/bin/bash"_s, u"a\nb"_s,
         u"#!/bin/bash\n"_s + header +
             u"cd -- '/tmp/it'\\''s' || { printf '%s\\n' '工作目录不可用'; exit 1; }\n"
             u"/bin/bash -lc 'a\nb'\n"
             u"lune_command_status=$?\n"
             u"printf '%s\\n' \"命令已结束 · 退出码 $lune_command_status\"\n"
             u"exec /bin/bash -l\n"_s},
        {LuneLanguage::english, u"/bin/zsh"_s, u"make"_s,
         u"#!/bin/zsh\n"_s + header +
             u"cd -- '/tmp/it'\\''s' || { print -r -- 'Working directory unavailable'; exit 1; }\n"
             u"/bin/zsh -lc 'make'\n"
             u"lune_command_status=$?\n"
             u"print -r -- \"Command finished · Exit code $lune_command_status\"\n"
             u"exec /bin/zsh -l\n"_s},
        {LuneLanguage::english, u"/bin/bash"_s, u"make"_s,
         u"#!/bin/bash\n"_s + header +
             u"cd -- '/tmp/it'\\''s' || { printf '%s\\n' 'Working directory unavailable'; exit 1; }\n"
             u"/bin/bash -lc 'make'\n"
             u"lune_command_status=$?\n"
             u"printf '%s\\n' \"Command finished · Exit code $lune_command_status\"\n"
             u"exec /bin/bash -l\n"_s},
    };
    for (const auto& entry : cases) {
        // Made anew for each row, so the language of one row does not carry over to the next.
        const test::ScopedLanguage language(entry.language);
        EXPECT_EQ(LuneTerminalScript::make(pane(u"/tmp/it's"_s, entry.command), entry.shell, u"Shop"_s),
                  entry.text)
            << entry.shell.toStdString() << " " << entry.command.toStdString();
    }
}

// Built under the English interface, a script shows Chinese only where the user wrote it.
TEST(LuneTerminalScriptTest, anEnglishScriptHoldsNoChineseButTheUsersOwn)
{
    const test::ScopedLanguage english(LuneLanguage::english);
    // Workspace, directory and command may all hold Chinese, so finding some in the script proves
    // nothing until these are taken out.
    const QString workspace = u"商店"_s;
    for (const QString& shell : {u"/bin/zsh"_s, u"/bin/bash"_s}) {
        for (const QString& command : {QString(), u"echo 你好"_s}) {
            const LuneSavedPane saved = pane(u"/srv/商店 it's"_s, command);
            QString text = LuneTerminalScript::make(saved, shell, workspace);
            // The user's texts are removed in the quoted form the script holds them in. The order
            // matters: an empty command quotes to '', and that pair also occurs in the '\'' that
            // stands for the apostrophe in the directory. Removed first, it would break up the
            // title and directory, which would then no longer match and would leave their Chinese
            // behind.
            for (const QString& own :
                 {LuneLocalToolValidation::shellQuote(LuneTerminalScript::title(workspace, saved)),
                  LuneLocalToolValidation::shellQuote(saved.directory),
                  LuneLocalToolValidation::shellQuote(command)})
                text.remove(own);
            // What remains was written by the script maker itself, in the English interface.
            EXPECT_FALSE(test::hasChinese(text)) << text.toStdString();
        }
    }
}

TEST(LuneTerminalScriptTest, refusesPanesAWorkspaceMayNotHold)
{
    const QString nul(QChar(u'\0'));
    // A relative directory, a NUL in the directory and a NUL in the command. Each breaks a rule of
    // the pane validator, and make answers with an exception, so no partial script is returned.
    for (const LuneSavedPane& bad : {pane(u"tmp"_s, {}), pane(u"/tmp"_s + nul, {}), pane(u"/tmp"_s, nul)})
        EXPECT_THROW(LuneTerminalScript::make(bad, u"/bin/bash"_s, u"Shop"_s), LuneLocalToolError);
}

// Names come from the user: no control character may end the title sequence or start another.
TEST(LuneTerminalScriptTest, titleNamesWorkspaceAndDirectoryWithoutControls)
{
    // Control characters are dropped and the rest is kept. Without ESC and BEL, the attempt to
    // start a second title leaves the harmless letters ]0;evil in place. U+009C, a one-character
    // string terminator, and DEL go as well, and so does a newline in a directory. The percent
    // sign and quotes stay, since quoting happens later, and an empty workspace still leaves the
    // separator.
    const struct
    {
        QString workspace;
        QString directory;
        QString title;
    } cases[] = {
        {u"商店 API"_s, u"/srv/shop"_s, u"商店 API - /srv/shop"_s},
        {u"a\u001b]0;evil\u0007b"_s, u"/tmp/x\ny"_s, u"a]0;evilb - /tmp/xy"_s},
        {u"tab\there\u009c\u007f"_s, u"/tmp/%s 'q'"_s, u"tabhere - /tmp/%s 'q'"_s},
        {u""_s, u"/"_s, u" - /"_s},
    };
    for (const auto& entry : cases) {
        const LuneSavedPane saved = pane(entry.directory, {});
        EXPECT_EQ(LuneTerminalScript::title(entry.workspace, saved), entry.title)
            << entry.title.toStdString();
    }
}

// The script as a terminal would run it, its interactive shell fed end of file.
std::pair<std::string, int> runScript(const QString& text, const test::TemporaryDirectory& root)
{
    const std::string path = root.file("window-1.command");
    // Written to a file and then made executable, so the system starts it through its own #! line
    // and that line is tested too.
    test::writeFile(path, text.toStdString());
    ::chmod(path.c_str(), 0700);
    ChildProcess::Options options;
    options.program = QString::fromStdString(path);
    // HOME points at the temporary directory, so the login shells look for personal startup files
    // there and not in the home of whoever runs the tests.
    options.environment = {u"PATH=/usr/bin:/bin"_s, u"HOME="_s + QString::fromStdString(root.path())};
    options.pipeInput = false;
    // Errors join the ordinary output, so a failing check prints the shell's complaints too.
    options.errorToOutput = true;
    ChildProcess child(options);
    std::string output;
    char buffer[4096];
    ssize_t count = 0;
    // Reading goes on to end of file before the wait below. Waiting first could hang, with the
    // child blocked on a full pipe that nobody empties.
    while ((count = ::read(child.output(), buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<std::size_t>(count));
    child.waitForExit(30);
    child.reap();
    // A child without an exit status gives -1, which no expectation accepts.
    return {output, child.exitStatus().value_or(-1)};
}

TEST(LuneTerminalScriptTest, scriptsRunInTheirShell)
{
    const test::TemporaryDirectory root;
    const QString here = QString::fromStdString(root.path());
    // bash must be present; zsh is added only where it is installed, so the test still runs on
    // systems without it.
    QStringList shells{u"/bin/bash"_s};
    if (QFile::exists(u"/bin/zsh"_s))
        shells.append(u"/bin/zsh"_s);
    // The 2 in the finished text comes from the exit 2 in the command run below.
    const struct
    {
        LuneLanguage language;
        std::string unavailable;
        std::string finished;
    } languages[] = {
        {LuneLanguage::simplifiedChinese, "工作目录不可用", "命令已结束 · 退出码 2\n"},
        {LuneLanguage::english, "Working directory unavailable", "Command finished · Exit code 2\n"},
    };
    for (const auto& entry : languages) {
        const test::ScopedLanguage language(entry.language);
        for (const QString& shell : shells) {
            // The directory gone is never created, so cd fails. The script has to print the
            // message and leave with 1 before it reaches echo no.
            const auto [missing, missingStatus] = runScript(
                LuneTerminalScript::make(pane(here + u"/gone"_s, u"echo no"_s), shell, u"W"_s), root);
            // Searched for, not compared whole, because the title sequence comes before it and a
            // shell may add words of its own.
            EXPECT_NE(missing.find(entry.unavailable), std::string::npos) << missing;
            EXPECT_EQ(missing.find("no\n"), std::string::npos) << missing;
            EXPECT_EQ(missingStatus, 1);

            // The command runs in a child shell, so its exit 2 ends that child alone and the
            // script goes on to report the code.
            const auto [finished, finishedStatus] =
                runScript(LuneTerminalScript::make(pane(here, u"pwd; exit 2"_s), shell, u"W %s"_s), root);
            EXPECT_NE(finished.find(root.path() + "\n"), std::string::npos) << finished;
            // rfind with position 0 matches only at the start, so this says that the title comes
            // before any other output. The %s in the workspace name must arrive unchanged.
            EXPECT_EQ(finished.rfind("\033]0;W %s - " + root.path() + "\007", 0), 0u) << finished;
            EXPECT_NE(finished.find(entry.finished), std::string::npos) << finished;
            // exec has replaced the script, so this is the login shell's status and not the
            // command's 2.
            EXPECT_EQ(finishedStatus, 0) << "the interactive shell after the command ends at end of input";
        }
    }
}

} // namespace

} // namespace luneTerminalScriptTest
