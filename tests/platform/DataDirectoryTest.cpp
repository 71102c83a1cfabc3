/*
 * Checks how the data directory is chosen from the environment, how links in a partly existing
 * path are resolved, and how a build value can be overridden. The path and build tests change the
 * real process environment through a guard object, and the code under test then reads it again on
 * each call. The steps of the path test build on each other, since a variable set in one step
 * still holds in the next.
 */
#include "platform/DataDirectory.h"

#include "platform/BuildInfo.h"
#include "testsupport/TemporaryDirectory.h"

#include <QString>
#include <QtGlobal>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>
#include <vector>

namespace dataDirectoryTest {

using namespace ferrolune;
using namespace Qt::StringLiterals;

namespace {

// Sets environment variables for one test and puts them back afterwards.
class ScopedEnvironment
{
public:
    void set(const char* name, const QString& value)
    {
        // The old value has to be read before qputenv replaces it.
        remember(name);
        qputenv(name, value.toUtf8());
    }
    void unset(const char* name)
    {
        remember(name);
        qunsetenv(name);
    }
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

private:
    void remember(const char* name)
    {
        m_saved.emplace_back(name,
                             qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    }
    // The names are kept as bare pointers and must outlive this object, which string literals do.
    // A missing value marks a variable that was not set, as distinct from one set to an empty
    // string.
    std::vector<std::pair<const char*, std::optional<QByteArray>>> m_saved;
};

} // namespace

TEST(DataDirectory, ChoosesOverrideThenXdgThenHome)
{
    ScopedEnvironment env;
    // The override wins over the other variables, so one inherited from the developer's shell
    // would hide the steps below.
    env.unset("FerroluneDataDirectory");
    env.set("HOME", u"/home/someone"_s);

    env.unset("XDG_DATA_HOME");
    EXPECT_EQ(DataDirectory::configuredPath(), u"/home/someone/.local/share/Ferrolune"_s);

    // A relative XDG_DATA_HOME is invalid and ignored.
    env.set("XDG_DATA_HOME", u"relative/data"_s);
    EXPECT_EQ(DataDirectory::configuredPath(), u"/home/someone/.local/share/Ferrolune"_s);

    // The trailing slash must not be doubled: /srv/data/ gives /srv/data/Ferrolune.
    env.set("XDG_DATA_HOME", u"/srv/data/"_s);
    EXPECT_EQ(DataDirectory::configuredPath(), u"/srv/data/Ferrolune"_s);

    env.set("FerroluneDataDirectory", u"/opt/ferrolune-qa"_s);
    EXPECT_EQ(DataDirectory::configuredPath(), u"/opt/ferrolune-qa"_s);

    // An empty override means "not given".
    env.set("FerroluneDataDirectory", QString());
    // XDG_DATA_HOME still holds /srv/data/ from the earlier step, so the choice falls to it and
    // not to HOME.
    EXPECT_EQ(DataDirectory::configuredPath(), u"/srv/data/Ferrolune"_s);
}

TEST(DataDirectory, ResolvesLinksInTheExistingPrefixOnly)
{
    test::TemporaryDirectory temp;
    const auto real = temp.file("var-home");
    ASSERT_EQ(::mkdir(real.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(real.c_str(), temp.file("home").c_str()), 0);

    // Only "home" exists, as a link to var-home; user and everything below it do not. The link is
    // replaced and the absent rest is appended unchanged, where canonicalising the whole path
    // would fail.
    const auto linked = QString::fromStdString(temp.file("home/user/.local/share/Ferrolune"));
    EXPECT_EQ(DataDirectory::resolveExistingPrefix(linked),
              QString::fromStdString(real) + u"/user/.local/share/Ferrolune"_s);
    // A path that exists in full is resolved to its end, even when its last component is the link.
    EXPECT_EQ(DataDirectory::resolveExistingPrefix(QString::fromStdString(temp.file("home"))),
              QString::fromStdString(real));
}

TEST(BuildInfo, EnvironmentOverridesBuiltInValues)
{
    ScopedEnvironment env;
    // An inherited value would otherwise be tested in place of the built-in one.
    env.unset("FerroluneBuildProfile");
    EXPECT_FALSE(BuildInfo::buildProfile().isEmpty());
    EXPECT_FALSE(BuildInfo::version().isEmpty());
    EXPECT_FALSE(BuildInfo::value(u"NoSuchKey"_s).has_value());

    env.set("FerroluneBuildProfile", u"qa"_s);
    EXPECT_EQ(BuildInfo::buildProfile(), u"qa"_s);
}

} // namespace dataDirectoryTest
