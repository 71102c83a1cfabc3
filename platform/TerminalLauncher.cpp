#include "platform/TerminalLauncher.h"

#include "platform/ChildProcess.h"

#include <QCoroTimer>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <array>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

struct Convention
{
    QString name;
    QStringList arguments;
};

// The known terminals in the order they are tried, each with what precedes the script.
const std::array<Convention, 8>& conventions()
{
    static const std::array<Convention, 8> table{{
        {u"x-terminal-emulator"_s, {u"-e"_s}},
        {u"gnome-terminal"_s, {u"--"_s}},
        {u"konsole"_s, {u"-e"_s}},
        {u"xfce4-terminal"_s, {u"-x"_s}},
        {u"kitty"_s, {}},
        {u"alacritty"_s, {u"-e"_s}},
        {u"foot"_s, {}},
        {u"xterm"_s, {u"-e"_s}},
    }};
    return table;
}

bool executable(const QString& file)
{
    return QFileInfo(file).isFile() && ::access(QFile::encodeName(file).constData(), X_OK) == 0;
}

std::optional<QString> locate(const QString& program, const QString& path)
{
    if (program.contains(u'/'))
        return program.startsWith(u'/') && executable(program) ? std::optional(program) : std::nullopt;
    for (const QString& directory : path.split(u':', Qt::SkipEmptyParts)) {
        const QString candidate = QDir(directory).filePath(program);
        if (directory.startsWith(u'/') && executable(candidate))
            return candidate;
    }
    return std::nullopt;
}

QStringList argumentsOf(const QString& program)
{
    const QString name = QFileInfo(program).fileName();
    for (const Convention& convention : conventions()) {
        if (convention.name == name)
            return convention.arguments;
    }
    return {u"-e"_s};
}

} // namespace

std::optional<TerminalLauncher::Terminal> TerminalLauncher::find()
{
    return find(qEnvironmentVariable("TERMINAL"), qEnvironmentVariable("PATH"));
}

std::optional<TerminalLauncher::Terminal> TerminalLauncher::find(const QString& terminal, const QString& path)
{
    const QString chosen = terminal.trimmed();
    if (!chosen.isEmpty()) {
        if (const auto found = locate(chosen, path))
            return Terminal{*found, argumentsOf(*found)};
    }
    for (const Convention& convention : conventions()) {
        if (const auto found = locate(convention.name, path))
            return Terminal{*found, convention.arguments};
    }
    return std::nullopt;
}

QCoro::Task<bool> TerminalLauncher::launch(Terminal terminal, QString script)
{
    ChildProcess::Options options;
    options.program = terminal.program;
    options.arguments = terminal.arguments + QStringList{script};
    options.environment = ChildProcess::currentEnvironment();
    options.detached = true;
    std::unique_ptr<ChildProcess> child;
    try {
        child = std::make_unique<ChildProcess>(options);
    } catch (const std::exception&) {
        co_return false;
    }
    // Wakes at the child's end or at the deadline, whichever comes first.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(static_cast<int>(handoverSeconds * 1000));
    std::unique_ptr<QSocketNotifier> ended;
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child->pid(), 0));
    if (pidfd >= 0) {
        ended = std::make_unique<QSocketNotifier>(pidfd, QSocketNotifier::Read);
        QObject::connect(ended.get(), &QSocketNotifier::activated, &deadline, [&deadline, &ended] {
            ended->setEnabled(false);
            deadline.start(0);
        });
    }
    co_await &deadline;
    ended.reset();
    if (pidfd >= 0)
        ::close(pidfd);
    if (child->running())
        co_return true;
    child->reap();
    co_return child->exitStatus() == 0;
}

} // namespace ferrolune
