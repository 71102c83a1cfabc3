#include "hook/RelayDeadline.h"

#include "hooksupport/FileDescriptor.h"
#include "hooksupport/Instant.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace ferrolune {

namespace {

// Seconds since this process was started, from its start time in /proc (kept in clock ticks
// since boot); zero when that cannot be read.
double secondsSinceStart()
{
    const FileDescriptor stat(::open("/proc/self/stat", O_RDONLY | O_CLOEXEC));
    if (!stat.valid())
        return 0;
    char buffer[1024];
    const ssize_t count = ::read(stat.get(), buffer, sizeof buffer);
    if (count <= 0)
        return 0;
    std::string_view text(buffer, static_cast<std::size_t>(count));
    // The command name may hold anything, spaces and parentheses included: skip past its end.
    const std::size_t nameEnd = text.rfind(')');
    if (nameEnd == std::string_view::npos)
        return 0;
    text.remove_prefix(nameEnd + 1);
    // Fields after the name start with the third (state); the start time is the 22nd.
    for (int field = 3; field <= 22; ++field) {
        text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
        const std::size_t end = std::min(text.find(' '), text.size());
        if (field == 22) {
            unsigned long long ticks = 0;
            if (std::from_chars(text.data(), text.data() + end, ticks).ec != std::errc())
                return 0;
            const long perSecond = ::sysconf(_SC_CLK_TCK);
            timespec now{};
            if (perSecond <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &now) != 0)
                return 0;
            const double started = static_cast<double>(ticks) / static_cast<double>(perSecond);
            const double elapsed =
                static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 - started;
            // A start time cut to whole ticks only makes the deadline earlier; an absurd value is ignored.
            return elapsed > 0 && elapsed < 60 ? elapsed : 0;
        }
        text.remove_prefix(end);
    }
    return 0;
}

} // namespace

RelayDeadline RelayDeadline::afterStart(double seconds)
{
    return RelayDeadline(monotonicSeconds() - secondsSinceStart() + seconds);
}

double RelayDeadline::bound(double seconds, double margin) const
{
    return std::max(0.0, std::min(seconds, m_at - margin - monotonicSeconds()));
}

} // namespace ferrolune
