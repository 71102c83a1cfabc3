// Stands in for the Codex desktop app and its command-line program in a fixture bundle.
//   app <program> <count> <milliseconds>: starts <count> copies of <program> as "child", then
//     waits until its standard input ends and ends them.
//   child <milliseconds>: takes a name a naive /proc reader would trip over, burns that much
//     CPU time, writes its pid as a line to standard output and waits to be killed.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

double cpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

int child(const char* milliseconds)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::prctl(PR_SET_NAME, "co) de (x ) 1 2");
    const double burn = std::atof(milliseconds) / 1000;
    const double start = cpuSeconds();
    while (cpuSeconds() - start < burn) {
    }
    const std::string line = std::to_string(::getpid()) + "\n";
    if (::write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        return 1;
    while (true)
        ::pause();
}

int app(const char* program, int count, const char* milliseconds)
{
    std::vector<pid_t> children;
    for (int index = 0; index < count; ++index) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::execl(program, program, "child", milliseconds, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        children.push_back(pid);
    }
    char ignored[64];
    while (::read(STDIN_FILENO, ignored, sizeof ignored) > 0) {
    }
    for (const pid_t pid : children) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "child") == 0)
        return child(argv[2]);
    if (argc == 5 && std::strcmp(argv[1], "app") == 0)
        return app(argv[2], std::atoi(argv[3]), argv[4]);
    std::fputs("usage: app <program> <count> <milliseconds> | child <milliseconds>\n", stderr);
    return 2;
}
