// Starts a Codex client of the program named by its argument on the thread it reads with,
// says "ready" and waits to be killed: the application as it reads Codex.

#include "core/codex/CodexSerialQueue.h"
#include "core/codex/appserver/CodexReadOnlyClient.h"

#include <QString>
#include <cstdio>
#include <memory>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const QString program = QString::fromLocal8Bit(argv[1]);
    std::unique_ptr<ferrolune::CodexReadOnlyClient> client;
    ferrolune::CodexSerialQueue queue;
    queue.post([&client, program] {
        client = std::make_unique<ferrolune::CodexReadOnlyClient>(program, 5, nullptr);
        std::printf("ready\n");
        std::fflush(stdout);
    });
    for (;;)
        ::pause();
}
