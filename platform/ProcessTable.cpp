#include "platform/ProcessTable.h"

#include "hooksupport/DirectoryStream.h"
#include "hooksupport/PosixIO.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fcntl.h>
#include <linux/kcmp.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ferrolune {

namespace {

std::uint64_t clockTicksPerSecond()
{
    static const auto ticks = static_cast<std::uint64_t>(::sysconf(_SC_CLK_TCK));
    return ticks;
}

std::string procPath(pid_t pid, std::string_view entry)
{
    return "/proc/" + std::to_string(pid) + "/" + std::string(entry);
}

// The start of a small /proc file; nothing when it cannot be read.
std::optional<std::string> readSmall(const std::string& path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    std::array<char, 4096> buffer{};
    const ssize_t count = PosixIO::readSome(descriptor, buffer.data(), buffer.size());
    ::close(descriptor);
    if (count < 0)
        return std::nullopt;
    return std::string(buffer.data(), static_cast<std::size_t>(count));
}

template <typename T> std::optional<T> number(std::string_view text)
{
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Space-separated fields, from the first.
std::vector<std::string_view> fields(std::string_view text)
{
    std::vector<std::string_view> result;
    while (!text.empty()) {
        const auto space = text.find_first_of(" \t\n");
        if (space != 0)
            result.push_back(text.substr(0, space));
        if (space == std::string_view::npos)
            break;
        text.remove_prefix(space + 1);
    }
    return result;
}

std::uint64_t ticksToNanoseconds(std::uint64_t ticks)
{
    const std::uint64_t hertz = clockTicksPerSecond();
    return ticks / hertz * 1'000'000'000 + ticks % hertz * 1'000'000'000 / hertz;
}

// Whether a descriptor listing (/proc/<pid>/fd) names one of `wanted` ("pipe:[<inode>]").
bool tableHolds(const std::string& path, const std::vector<std::string>& wanted)
{
    DirectoryStream directory = DirectoryStream::open(path.c_str());
    std::array<char, 64> target{};
    while (const auto name = directory.next()) {
        const ssize_t length =
            ::readlinkat(directory.descriptor(), std::string(*name).c_str(), target.data(), target.size());
        const std::string_view link(target.data(), length > 0 ? static_cast<std::size_t>(length) : 0);
        if (std::find(wanted.begin(), wanted.end(), link) != wanted.end())
            return true;
    }
    return false;
}

// Whether two threads share one descriptor table; when the kernel cannot tell, they are taken
// not to, which costs a second listing, never a missed holder.
bool sharesTable(pid_t leader, pid_t thread)
{
    return ::syscall(SYS_kcmp, leader, thread, KCMP_FILES, 0, 0) == 0;
}

} // namespace

double ProcessTable::Stat::startedAfterBoot() const
{
    return static_cast<double>(startTicks) / static_cast<double>(clockTicksPerSecond());
}

std::uint64_t ProcessTable::Stat::startSeconds() const
{
    return startTicks / clockTicksPerSecond();
}

std::uint64_t ProcessTable::Stat::startMicroseconds() const
{
    return startTicks % clockTicksPerSecond() * 1'000'000 / clockTicksPerSecond();
}

std::vector<pid_t> ProcessTable::processIDs()
{
    std::vector<pid_t> result;
    DirectoryStream directory = DirectoryStream::open("/proc");
    while (const auto name = directory.next()) {
        if (const auto pid = number<pid_t>(*name); pid && *pid > 0)
            result.push_back(*pid);
    }
    return result;
}

std::optional<QString> ProcessTable::executable(pid_t pid)
{
    std::array<char, 4096> buffer{};
    const ssize_t length = ::readlink(procPath(pid, "exe").c_str(), buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size())
        return std::nullopt;
    return QFile::decodeName(QByteArray(buffer.data(), static_cast<qsizetype>(length)));
}

std::optional<ProcessTable::Stat> ProcessTable::stat(pid_t pid)
{
    const auto line = readSmall(procPath(pid, "stat"));
    if (!line)
        return std::nullopt;
    // The command name may hold spaces and parentheses; the fields follow its last ")", from
    // the third (the state) on.
    const auto close = line->rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    const auto values = fields(std::string_view(*line).substr(close + 1));
    const auto field = [&values](std::size_t number) { return values.at(number - 3); };
    if (values.size() < 22 - 2)
        return std::nullopt;
    const auto parent = number<pid_t>(field(4));
    const auto user = number<std::uint64_t>(field(14));
    const auto system = number<std::uint64_t>(field(15));
    const auto start = number<std::uint64_t>(field(22));
    if (!parent || !user || !system || !start)
        return std::nullopt;
    return Stat{*parent, ticksToNanoseconds(*user + *system), *start};
}

std::optional<ProcessTable::UserIDs> ProcessTable::userIDs(pid_t pid)
{
    const auto status = readSmall(procPath(pid, "status"));
    if (!status)
        return std::nullopt;
    const auto at = status->find("\nUid:");
    if (at == std::string::npos)
        return std::nullopt;
    const std::string_view rest = std::string_view(*status).substr(at + 5);
    const auto values = fields(rest.substr(0, rest.find('\n')));
    if (values.size() < 2)
        return std::nullopt;
    const auto real = number<uid_t>(values.at(0));
    const auto effective = number<uid_t>(values.at(1));
    if (!real || !effective)
        return std::nullopt;
    return UserIDs{*real, *effective};
}

std::optional<uid_t> ProcessTable::owner(pid_t pid)
{
    struct stat status
    {};
    if (::stat(("/proc/" + std::to_string(pid)).c_str(), &status) != 0)
        return std::nullopt;
    return status.st_uid;
}

std::optional<std::uint64_t> ProcessTable::residentBytes(pid_t pid)
{
    const auto statm = readSmall(procPath(pid, "statm"));
    if (!statm)
        return std::nullopt;
    const auto values = fields(*statm);
    const auto pages = values.size() >= 2 ? number<std::uint64_t>(values.at(1)) : std::nullopt;
    if (!pages)
        return std::nullopt;
    return *pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

std::optional<double> ProcessTable::bootTime()
{
    QFile file(QStringLiteral("/proc/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("btime "))
            return line.mid(6).trimmed().toDouble();
    }
    return std::nullopt;
}

std::optional<std::string> ProcessTable::mountNamespace(pid_t pid)
{
    std::array<char, 256> buffer{};
    const ssize_t length = ::readlink(procPath(pid, "ns/mnt").c_str(), buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size())
        return std::nullopt;
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

std::optional<bool> ProcessTable::rootHasEntry(pid_t pid, const std::string& name)
{
    struct stat status
    {};
    if (::lstat(procPath(pid, "root/" + name).c_str(), &status) == 0)
        return true;
    if (errno == ENOENT || errno == ENOTDIR)
        return false;
    return std::nullopt;
}

std::optional<std::string> ProcessTable::controlGroups(pid_t pid)
{
    return readSmall(procPath(pid, "cgroup"));
}

bool ProcessTable::holdsPipe(pid_t pid, const std::vector<std::uint64_t>& inodes)
{
    std::vector<std::string> wanted;
    for (const std::uint64_t inode : inodes)
        wanted.push_back("pipe:[" + std::to_string(inode) + "]");
    if (tableHolds(procPath(pid, "fd"), wanted))
        return true;
    // A thread may keep a descriptor table of its own (cloned without sharing it, or after
    // unsharing it), and a leader that ended shows an empty one.
    DirectoryStream tasks = DirectoryStream::open(procPath(pid, "task").c_str());
    while (const auto name = tasks.next()) {
        const auto thread = number<pid_t>(*name);
        if (!thread || *thread == pid || sharesTable(pid, *thread))
            continue;
        if (tableHolds(procPath(pid, "task/" + std::string(*name) + "/fd"), wanted))
            return true;
    }
    return false;
}

} // namespace ferrolune
