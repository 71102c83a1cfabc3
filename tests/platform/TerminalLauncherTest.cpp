#include "platform/TerminalLauncher.h"

#include "tests/platform/PlatformTestApplication.h"
#include "testsupport/TemporaryDirectory.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrolune::terminalLauncherTest {
namespace {

using namespace Qt::StringLiterals;
using Terminal = TerminalLauncher::Terminal;

void makeProgram(const std::string& path, const std::string& body = "exit 0")
{
    test::writeFile(path, "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0700);
}

TEST(TerminalLauncherTest, findsTheKnownTerminalsInOrderWithTheirConventions)
{
    const test::TemporaryDirectory bin;
    const QString path = u"/nonexistent:"_s + QString::fromStdString(bin.path());
    const QString dir = QString::fromStdString(bin.path()) + u'/';
    const std::pair<const char*, QStringList> order[] = {
        {"x-terminal-emulator", {u"-e"_s}},
        {"gnome-terminal", {u"--"_s}},
        {"konsole", {u"-e"_s}},
        {"xfce4-terminal", {u"-x"_s}},
        {"kitty", {}},
        {"alacritty", {u"-e"_s}},
        {"foot", {}},
        {"xterm", {u"-e"_s}},
    };
    EXPECT_EQ(TerminalLauncher::find({}, path), std::nullopt);
    for (const auto& [name, arguments] : order)
        makeProgram(bin.file(name));
    for (const auto& [name, arguments] : order) {
        const QString program = dir + QString::fromLatin1(name);
        EXPECT_EQ(TerminalLauncher::find({}, path), (Terminal{program, arguments})) << name;
        // Named by $TERMINAL, each keeps its own convention.
        EXPECT_EQ(TerminalLauncher::find(QString::fromLatin1(name), u"/nonexistent"_s + u':' + dir),
                  (Terminal{program, arguments}));
        ::unlink(bin.file(name).c_str());
    }
    EXPECT_EQ(TerminalLauncher::find({}, path), std::nullopt);

    makeProgram(bin.file("myterm"));
    EXPECT_EQ(TerminalLauncher::find(u"myterm"_s, path), (Terminal{dir + u"myterm"_s, {u"-e"_s}}));
    EXPECT_EQ(TerminalLauncher::find(dir + u"myterm"_s, u""_s), (Terminal{dir + u"myterm"_s, {u"-e"_s}}));
    EXPECT_EQ(TerminalLauncher::find(u"missing"_s, path), std::nullopt) << "nothing else on PATH";
}

TEST(TerminalLauncherTest, handoverIsTheStartAndNoEarlyFailure)
{
    test::ensurePlatformApplication();
    const test::TemporaryDirectory bin;
    makeProgram(bin.file("fine"), "[ \"$1\" = -e ] && [ \"$2\" = '/a b/c.command' ] && exit 0; exit 9");
    makeProgram(bin.file("failing"), "exit 3");
    makeProgram(bin.file("window"), "echo $$ > '" + bin.file("window.pid") + "'; exec sleep 30");
    const auto launch = [&bin](const char* program) {
        return QCoro::waitFor(TerminalLauncher::launch(
            Terminal{QString::fromStdString(bin.file(program)), {u"-e"_s}}, u"/a b/c.command"_s));
    };
    EXPECT_TRUE(launch("fine")) << "the script path is one word";
    EXPECT_FALSE(launch("failing"));
    EXPECT_FALSE(launch("missing"));
    EXPECT_TRUE(launch("window")) << "a terminal that lives on has its window";
    const pid_t window = std::stoi(test::readFile(bin.file("window.pid")));
    ASSERT_GT(window, 0);
    ::kill(window, SIGKILL);
}

} // namespace
} // namespace ferrolune::terminalLauncherTest
