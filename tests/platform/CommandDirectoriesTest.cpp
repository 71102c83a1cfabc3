/*
 * Checks the fixed list of command directories and the rewriting of paths whose leading directory
 * is a symbolic link. The alias cases build their links in a temporary tree and pass the candidate
 * aliases in, while the root-link cases read the machine's real /bin and skip unless it points to
 * usr/bin. Both rewriting tests run a table of input and expected output, and print the input when
 * a pair fails.
 */
#include "platform/CommandDirectories.h"

#include "platform/PhysicalAlias.h"
#include "testsupport/TemporaryDirectory.h"

#include <QString>
#include <filesystem>
#include <gtest/gtest.h>

namespace commandDirectoriesTest {

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

TEST(CommandDirectories, TheStandardListInSearchOrder)
{
    EXPECT_EQ(CommandDirectories::standard(u"/home/ada"_s),
              QStringList({u"/home/ada/.local/bin"_s, u"/home/ada/.npm-global/bin"_s,
                           u"/home/linuxbrew/.linuxbrew/bin"_s, u"/usr/local/bin"_s}));
}

TEST(PhysicalAlias, OnlyAnAliasLinkedToItsPrivateTwinIsRewritten)
{
    test::TemporaryDirectory root;
    const QString base = QString::fromStdString(root.path());
    // An alias that is a link to "private" followed by itself, as /tmp is on some systems.
    const QString alias = base + u"/tmp"_s;
    // Plain joining gives the target: for the alias /T/tmp it is the relative text private/T/tmp.
    // Nothing exists there, so the link dangles and only its text can show that it matches.
    std::filesystem::create_symlink("private" + alias.toStdString(), alias.toStdString());
    // A link elsewhere, and a real directory.
    const QString other = base + u"/var"_s;
    std::filesystem::create_symlink("/elsewhere", other.toStdString());
    const QString plain = base + u"/etc"_s;
    std::filesystem::create_directory(plain.toStdString());
    const QStringList aliases{alias, other, plain};

    // The alias followed by "x" is a sibling that merely shares its first letters, so a match has
    // to end at a slash or at the end of the path.
    const std::vector<std::pair<QString, QString>> cases{
        {alias, u"/private"_s + alias},     {alias + u"/x/y"_s, u"/private"_s + alias + u"/x/y"_s},
        {alias + u"x"_s, alias + u"x"_s},   {other + u"/x"_s, other + u"/x"_s},
        {plain + u"/x"_s, plain + u"/x"_s}, {u"/home/ada"_s, u"/home/ada"_s},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(PhysicalAlias::physicalAlias(path, aliases), expected) << path.toStdString();

    // Linux keeps the system aliases as directories.
    EXPECT_EQ(PhysicalAlias::physicalAlias(u"/tmp/a"_s), u"/tmp/a"_s);
}

TEST(PhysicalAlias, ALinkInTheRootDirectoryIsReplacedByItsTarget)
{
    std::error_code error;
    // With an error code, read_symlink returns an empty path where /bin is a directory or absent,
    // so those systems skip as well instead of throwing.
    if (std::filesystem::read_symlink("/bin", error) != "usr/bin")
        GTEST_SKIP() << "/bin is not the merged-/usr link here";
    // Only a whole first component counts: /binary begins with the letters of /bin but stays, as
    // do the bare root and a relative path.
    const std::vector<std::pair<QString, QString>> cases{
        {u"/bin"_s, u"/usr/bin"_s},
        {u"/bin/sh"_s, u"/usr/bin/sh"_s},
        {u"/binary/sh"_s, u"/binary/sh"_s},
        {u"/usr/bin/sh"_s, u"/usr/bin/sh"_s},
        {u"/"_s, u"/"_s},
        {u"bin/sh"_s, u"bin/sh"_s},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(PhysicalAlias::throughRootLink(path), expected) << path.toStdString();
}

} // namespace

} // namespace commandDirectoriesTest
