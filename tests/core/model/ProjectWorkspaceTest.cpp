/*
 * Checks how a working directory becomes a project: a cleaned path, a display name and a stable
 * key, or no identity at all. A table of directories runs through one parameterized test, grouped
 * into normalizing, worktrees, excluded places and unusable characters. Further tests cover the
 * length limit, Linux locations, homes in unusual places and user folders read from an
 * xdg-user-dirs file. The last one follows the result into an AgentSession, where a usable
 * directory, a refused one and a missing one leave different stamps.
 */
#include "core/model/ProjectWorkspace.h"

#include "core/model/AgentSession.h"
#include "tests/core/json/QStringPrinter.h"

#include <gtest/gtest.h>

namespace projectWorkspaceTest {

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

// Keys worked out independently: "p-" and the first 24 hex digits of SHA-256 of the key source.
const QString appKey = u"p-844551840ebaec1d5a94e1bf"_s;          // "/Users/me/app"
// The source names only the folder inside the worktree, not the worktree id, so two Codex
// worktrees of one project get the same key.
const QString codexAppKey = u"p-626930c1538c7b2afe126fd1"_s;     // "codex-worktree:app"
// With nothing below the worktree id there is no project name to use, so the key comes from the
// full path.
const QString codexIdKey = u"p-3b475c6490d522f35ae65ca8"_s;      // "/Users/me/.codex/worktrees/ab12"
const QString lowerCaseAppKey = u"p-973eb877f225f954f3ecd9b1"_s; // "/users/me/app"

// One directory and the identity it must give with "/Users/me" as home. An empty path expects a
// refusal, and the remaining fields are then not looked at.
struct IdentityCase
{
    QString directory;
    QString path; // empty: no identity
    QString displayName;
    QString key; // empty: not checked
};

// Names the case by its directory; the default printer would dump the strings' heap pointers.
void PrintTo(const IdentityCase& c, std::ostream* out)
{
    *out << testing::PrintToString(c.directory);
}

class ProjectIdentityTest : public testing::TestWithParam<IdentityCase>
{};

TEST_P(ProjectIdentityTest, MapsTheDirectory)
{
    const auto& [directory, path, displayName, key] = GetParam();
    SCOPED_TRACE(directory.toStdString());
    const auto identity = ProjectWorkspace::identity(directory, u"/Users/me"_s);
    if (path.isEmpty()) {
        // The streamed path is evaluated only when the comparison fails, which is when identity
        // holds a value, so the dereference never meets an empty optional.
        EXPECT_EQ(identity, std::nullopt) << identity->path.toStdString();
        return;
    }
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->path, path);
    EXPECT_EQ(identity->displayName, displayName);
    if (!key.isEmpty()) {
        EXPECT_EQ(identity->key, key);
    }
    EXPECT_TRUE(identity->key.startsWith(u"p-"));
    // "p-" plus 24 hex digits makes 26 characters. This also checks the form of keys whose exact
    // value a case leaves out.
    EXPECT_EQ(identity->key.size(), 26);
}

const QString app = u"/Users/me/app"_s;

// Trailing and doubled slashes, "." and ".." all fold onto one path and so onto one key:
// "/Users/me/app/src/.." ends as "/Users/me/app". Letter case is kept, so "/users/me/app" is a
// different project. Relative paths, "~" and empty text give no identity.
INSTANTIATE_TEST_SUITE_P(
    Normalizing, ProjectIdentityTest,
    testing::Values(IdentityCase{app, app, u"app"_s, appKey},
                    IdentityCase{u"/Users/me/app/"_s, app, u"app"_s, appKey},
                    IdentityCase{u"/Users/me/app//"_s, app, u"app"_s, appKey},
                    IdentityCase{u"/Users/me/app/src/.."_s, app, u"app"_s, appKey},
                    IdentityCase{u"/Users//me/./app"_s, app, u"app"_s, appKey},
                    IdentityCase{u"/../Users/me/app"_s, app, u"app"_s, appKey},
                    IdentityCase{u"/users/me/app"_s, u"/users/me/app"_s, u"app"_s, lowerCaseAppKey},
                    IdentityCase{u"src/app"_s, {}, {}, {}}, IdentityCase{u"~/app"_s, {}, {}, {}},
                    IdentityCase{u""_s, {}, {}, {}}));

// A Claude worktree folds onto the project that contains it:
// "/Users/me/app/.claude/worktrees/fix-1/src/" becomes "/Users/me/app". A Codex worktree keeps its
// own path, and only its name and key point to the project, so ab12/app and cd34/app/src differ in
// path but share codexAppKey. The marker folders must match in case and be followed by a worktree
// name.
INSTANTIATE_TEST_SUITE_P(
    Worktrees, ProjectIdentityTest,
    testing::Values(
        IdentityCase{u"/Users/me/app/.claude/worktrees/fix-1"_s, app, u"app"_s, appKey},
        IdentityCase{u"/Users/me/app/.claude/worktrees/fix-1/src/"_s, app, u"app"_s, appKey},
        IdentityCase{
            u"/Users/me/app/.claude/worktrees"_s, u"/Users/me/app/.claude/worktrees"_s, u"worktrees"_s, {}},
        IdentityCase{
            u"/Users/me/app/.Claude/worktrees/x"_s, u"/Users/me/app/.Claude/worktrees/x"_s, u"x"_s, {}},
        // A Claude worktree of the root folds onto the root, which is no project.
        IdentityCase{u"/.claude/worktrees/x"_s, {}, {}, {}},
        IdentityCase{u"/Users/me/.codex/worktrees/ab12/app"_s, u"/Users/me/.codex/worktrees/ab12/app"_s,
                     u"app"_s, codexAppKey},
        IdentityCase{u"/Users/x/.codex/worktrees/cd34/app/src"_s, u"/Users/x/.codex/worktrees/cd34/app/src"_s,
                     u"app"_s, codexAppKey},
        IdentityCase{u"/Users/me/.codex/worktrees/ab12"_s, u"/Users/me/.codex/worktrees/ab12"_s, u"ab12"_s,
                     codexIdKey},
        IdentityCase{u"/Users/me/.codex/sessions/a/b"_s, u"/Users/me/.codex/sessions/a/b"_s, u"b"_s, {}},
        // Only the first ".codex" is looked at.
        IdentityCase{u"/a/.codex/x/y/.codex/worktrees/id/app"_s,
                     u"/a/.codex/x/y/.codex/worktrees/id/app"_s,
                     u"app"_s,
                     {}}));

// Some places are refused alone and others with all that the cases put below them: Documents is no
// project but Documents/proj is, while "/tmp/x" falls with "/tmp". Matching goes by whole path
// segments, so "/tmpfiles" and "/Library2" stay usable, and it minds letter case, so "documents"
// counts.
INSTANTIATE_TEST_SUITE_P(
    Exclusions, ProjectIdentityTest,
    testing::Values(
        IdentityCase{u"/"_s, {}, {}, {}}, IdentityCase{u"/Users/me"_s, {}, {}, {}},
        IdentityCase{u"/Users/me/"_s, {}, {}, {}}, IdentityCase{u"/Users/me/Desktop"_s, {}, {}, {}},
        IdentityCase{u"/Users/me/Downloads/"_s, {}, {}, {}},
        IdentityCase{u"/Users/me/Documents"_s, {}, {}, {}},
        IdentityCase{u"/Users/me/Documents/proj"_s, u"/Users/me/Documents/proj"_s, u"proj"_s, {}},
        IdentityCase{u"/Users/me/documents"_s, u"/Users/me/documents"_s, u"documents"_s, {}},
        IdentityCase{u"/tmp"_s, {}, {}, {}}, IdentityCase{u"/tmp/x"_s, {}, {}, {}},
        IdentityCase{u"/private/tmp/x"_s, {}, {}, {}}, IdentityCase{u"/var/folders/ab/cd"_s, {}, {}, {}},
        IdentityCase{u"/private/var/folders/ab"_s, {}, {}, {}},
        IdentityCase{u"/System/Library"_s, {}, {}, {}}, IdentityCase{u"/Library/Caches/x"_s, {}, {}, {}},
        IdentityCase{u"/Users/me/Library/x"_s, {}, {}, {}},
        IdentityCase{u"/Users/me/.Trash/app"_s, {}, {}, {}},
        IdentityCase{u"/tmpfiles/app"_s, u"/tmpfiles/app"_s, u"app"_s, {}},
        IdentityCase{u"/Library2"_s, u"/Library2"_s, u"Library2"_s, {}},
        IdentityCase{u"/Users/me/Library2/x"_s, u"/Users/me/Library2/x"_s, u"x"_s, {}},
        IdentityCase{u"/Users/meow/app"_s, u"/Users/meow/app"_s, u"app"_s, {}}));

// Control characters, invisible format characters and a lone surrogate make a path unusable. A
// proper surrogate pair, an accented letter and a space are ordinary text and pass into the
// display name unchanged.
INSTANTIATE_TEST_SUITE_P(
    UnusablePaths, ProjectIdentityTest,
    testing::Values(
        IdentityCase{u"/Users/me/a\tb"_s, {}, {}, {}}, IdentityCase{u"/Users/me/a\nb"_s, {}, {}, {}},
        IdentityCase{u"/Users/me/a\u200Bb"_s, {}, {}, {}}, IdentityCase{u"/Users/me/a\uFEFFb"_s, {}, {}, {}},
        IdentityCase{u"/Users/me/a\u007Fb"_s, {}, {}, {}},
        IdentityCase{u"/Users/me/a"_s + QChar(0xD800) + u"b"_s, {}, {}, {}},
        IdentityCase{u"/Users/me/\U0001F680"_s, u"/Users/me/\U0001F680"_s, u"\U0001F680"_s, {}},
        IdentityCase{u"/Users/me/caf\u00e9 app"_s, u"/Users/me/caf\u00e9 app"_s, u"caf\u00e9 app"_s, {}}));

// The limit counts encoded bytes, not QString's UTF-16 units. The last path has 4 + 2046 + 3 × 700
// = 4150 bytes and is refused, although cleaning would shorten it to "/app".
TEST(ProjectWorkspaceTest, PathsUpTo4095BytesOfUtf8)
{
    const QString home = u"/Users/me"_s;
    // The slash and 4094 letters make 4095 bytes, the longest path accepted; one more letter is
    // refused.
    EXPECT_TRUE(ProjectWorkspace::identity(u'/' + QString(4094, u'a'), home));
    EXPECT_FALSE(ProjectWorkspace::identity(u'/' + QString(4095, u'a'), home));
    // Two bytes each: 1 + 2 × 2047 = 4095.
    EXPECT_TRUE(ProjectWorkspace::identity(u'/' + QString(2047, QChar(0xe9)), home));
    // One byte more than the line above gives 4096, although the string has only 2049 UTF-16
    // units.
    EXPECT_FALSE(ProjectWorkspace::identity(u'/' + QString(2047, QChar(0xe9)) + u'a', home));
    // The limit is on the path as given, before "." segments are removed.
    EXPECT_FALSE(ProjectWorkspace::identity(u"/app"_s + QString(2046, u'/') + u"/./"_s.repeated(700), home));
}

TEST(ProjectWorkspaceTest, LinuxLocationsAreNoProjects)
{
    const QString home = u"/home/me"_s;
    for (const QString& directory :
         {u"/var/tmp"_s, u"/var/tmp/build"_s, u"/dev/shm/x"_s, u"/run/user/1000"_s, u"/proc/1/cwd"_s,
          u"/sys/fs"_s, u"/usr"_s, u"/usr/src/linux"_s, u"/etc/nginx"_s, u"/home/me/.cache/pip"_s,
          u"/home/me/.local/share/Trash/files/app"_s, u"/home/me/Desktop"_s}) {
        EXPECT_FALSE(ProjectWorkspace::identity(directory, home)) << directory.toStdString();
    }
    // Near misses of the excluded places: a longer segment such as "usr2" or ".cache2", a sibling
    // of the trash under ".local/share", and an "etc" that is not at the root.
    for (const QString& directory : {u"/var/www/site"_s, u"/usr2/app"_s, u"/home/me/.local/share/app"_s,
                                     u"/home/me/.cache2/x"_s, u"/runner/app"_s, u"/home/me/src/etc"_s}) {
        EXPECT_TRUE(ProjectWorkspace::identity(directory, home)) << directory.toStdString();
    }
}

// A temporary home under /tmp: its projects count, the places a home excludes still do not, and
// /tmp outside that home stays excluded.
TEST(ProjectWorkspaceTest, AHomeInASystemPlaceHoldsProjects)
{
    // The home lies inside an excluded place, so the rule for the home has to win over the rule
    // for "/tmp" for paths below it.
    const QString home = u"/tmp/home.x1"_s;
    EXPECT_TRUE(ProjectWorkspace::identity(u"/tmp/home.x1/code/app"_s, home));
    for (const QString& directory : {u"/tmp/home.x1"_s, u"/tmp/home.x1/Desktop"_s,
                                     u"/tmp/home.x1/.cache/pip"_s, u"/tmp/other/app"_s, u"/tmp"_s}) {
        EXPECT_FALSE(ProjectWorkspace::identity(directory, home)) << directory.toStdString();
    }
    // The root as home excludes nothing less.
    EXPECT_FALSE(ProjectWorkspace::identity(u"/tmp/x"_s, u"/"_s));
}

TEST(ProjectWorkspaceTest, LocalizedUserFoldersAreNoProjects)
{
    const QString home = u"/home/me"_s;
    // Lines cover a trailing slash, leading spaces, an absolute path outside the home, a value
    // that is the home itself and a variable that merely starts with HOME.
    const QString userDirs = uR"(# written by xdg-user-dirs-update
XDG_DESKTOP_DIR="$HOME/Schreibtisch"
XDG_DOWNLOAD_DIR="$HOME/Downloads/"
  XDG_DOCUMENTS_DIR="/data/Dokumente"
XDG_MUSIC_DIR="$HOME/Musik"
XDG_TEMPLATES_DIR="$HOME"
XDG_PUBLICSHARE_DIR="$HOMEX/Public"
)"_s;
    // "$HOME" is replaced by the given home and the trailing slash of Downloads is dropped. Music,
    // Templates and Publicshare add nothing to the list, and the order of the file is kept.
    const QStringList folders = ProjectWorkspace::xdgUserFolders(userDirs, home);
    EXPECT_EQ(folders,
              (QStringList{u"/home/me/Schreibtisch"_s, u"/home/me/Downloads"_s, u"/data/Dokumente"_s}));

    EXPECT_FALSE(ProjectWorkspace::identity(u"/home/me/Schreibtisch/"_s, home, folders));
    EXPECT_FALSE(ProjectWorkspace::identity(u"/data/Dokumente"_s, home, folders));
    // A listed folder is refused only as itself; a directory inside it is still a project.
    EXPECT_TRUE(ProjectWorkspace::identity(u"/data/Dokumente/thesis"_s, home, folders));
    // The localized name is excluded only when the caller passes the list. Without it,
    // Schreibtisch is a folder like any other.
    EXPECT_TRUE(ProjectWorkspace::identity(u"/home/me/Schreibtisch"_s, home));
    EXPECT_TRUE(ProjectWorkspace::identity(u"/home/me/Musik"_s, home, folders));
}

// Both homes clean up to "/Users/me". Compared as given, neither would match the directory beside
// it.
TEST(ProjectWorkspaceTest, HomeIsNormalizedToo)
{
    EXPECT_FALSE(ProjectWorkspace::identity(u"/Users/me/Desktop"_s, u"/Users/me/"_s));
    EXPECT_FALSE(ProjectWorkspace::identity(u"/Users/me"_s, u"/Users/x/../me"_s));
}

// An absent directory differs from an empty string here, and an absent path means the stamped
// session must have none.
struct WorkspaceCase
{
    std::optional<QString> directory;
    std::optional<QString> key;
    std::optional<QString> path;
};

// A missing or empty directory says nothing new, so the earlier stamp stays. A directory that is
// given but is no project replaces it with the key "none" and clears the path, so the session is
// not left under a project it has moved away from.
TEST(AgentSessionWorkspaceTest, StampsTheSession)
{
    AgentSession session;
    // Filled in beforehand so that "left alone" and "cleared" give different results.
    session.workspaceKey = u"p-earlier"_s;
    session.workspacePath = u"/earlier"_s;
    const WorkspaceCase cases[] = {
        {std::nullopt, u"p-earlier"_s, u"/earlier"_s},
        {u""_s, u"p-earlier"_s, u"/earlier"_s},
        {u"src/app"_s, u"none"_s, std::nullopt},
        {u"/tmp/x"_s, u"none"_s, std::nullopt},
        {u"/Users/me/app/.claude/worktrees/fix-1"_s, appKey, app},
    };
    for (const WorkspaceCase& c : cases) {
        const AgentSession stamped = session.withWorkspace(c.directory, u"/Users/me"_s);
        EXPECT_EQ(stamped.workspaceKey, c.key) << c.directory.value_or(u"(absent)"_s).toStdString();
        EXPECT_EQ(stamped.workspacePath, c.path) << c.directory.value_or(u"(absent)"_s).toStdString();
    }
}

} // namespace

} // namespace projectWorkspaceTest
