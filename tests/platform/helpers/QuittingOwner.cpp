// Starts a child whose descendant leaves for a session of its own and keeps the child's output
// pipe, prints the descendant's pid once it has left, lets go of the child and exits at once: what a quit
// does. Argument: "background" to reap the child in the background, anything else to reap it here.

#include "platform/ChildProcess.h"

#include <QString>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    using ferrolune::ChildProcess;
    ChildProcess::Options options;
    options.program = QStringLiteral("/bin/sh");
    options.arguments = {QStringLiteral("-c"),
                         QStringLiteral("setsid sh -c 'echo $$; exec sleep 1000' & exec sleep 1000")};
    options.environment = {QStringLiteral("PATH=/usr/bin:/bin")};
    options.pipeInput = false;
    options.reapInBackground = argc > 1 && std::string(argv[1]) == "background";
    auto child = std::make_unique<ChildProcess>(options);
    std::string line;
    char byte = 0;
    while (::read(child->output(), &byte, 1) == 1 && byte != '\n')
        line.push_back(byte);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    child.reset();
    return 0;
}
