/*
 * Checks which shell is accepted as a login shell: an executable bash or zsh given by absolute
 * path is kept, and the other candidates in the table become /bin/bash.
 */
#include "platform/LoginShell.h"

#include <QFile>
#include <gtest/gtest.h>

namespace ferrolune::loginShellTest {
namespace {

using namespace Qt::StringLiterals;

TEST(LoginShellTest, choosesAnExecutableBashOrZshElseBash)
{
    // The refused candidates differ in what they lack: sh and fish have the wrong name, plain bash
    // has no directory, /no/such/zsh does not exist, and /etc/passwd is not a shell.
    const struct
    {
        QString candidate;
        QString chosen;
    } cases[] = {
        {u"/bin/bash"_s, u"/bin/bash"_s},
        {u"/bin/sh"_s, u"/bin/bash"_s},
        {u"/usr/bin/fish"_s, u"/bin/bash"_s},
        {u"bash"_s, u"/bin/bash"_s},
        {u"/no/such/zsh"_s, u"/bin/bash"_s},
        {u"/etc/passwd"_s, u"/bin/bash"_s},
        {u""_s, u"/bin/bash"_s},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(LoginShell::choose(entry.candidate), entry.chosen) << entry.candidate.toStdString();
    if (QFile::exists(u"/bin/zsh"_s)) {
        EXPECT_EQ(LoginShell::choose(u"/bin/zsh"_s), u"/bin/zsh"_s);
    }
    EXPECT_EQ(LoginShell::flavour(u"/usr/local/bin/zsh"_s), LoginShell::Flavour::zsh);
    EXPECT_EQ(LoginShell::flavour(u"/bin/bash"_s), LoginShell::Flavour::bash);
    const QString own = LoginShell::path();
    // The shell found for the current user has already passed the choice, so choosing again must
    // not change it.
    EXPECT_EQ(LoginShell::choose(own), own);
}

} // namespace
} // namespace ferrolune::loginShellTest
