// Connects every agent's official hooks the way the connections page does (preview, then apply
// with consent), for a bundle, a data directory and a home: bench/idle-cost measures the
// application at rest with them connected. Usage: hook_connect_fixture BUNDLE DATA HOME
#include "app/hooks/OfficialHookController.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <cstdio>

using namespace ferrolune;

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: hook_connect_fixture BUNDLE DATA HOME\n");
        return 2;
    }
    const auto argument = [argv](int index) { return QString::fromLocal8Bit(argv[index]); };
    OfficialHookController hooks({argument(1), argument(2), argument(3), {}}, false);
    for (const auto provider : allCases<AgentHookProvider>()) {
        QCoro::waitFor(hooks.preview(provider, provider == AgentHookProvider::claude, false));
        QCoro::waitFor(hooks.applyPending(true));
        if (!hooks.isEnabled(provider)) {
            std::fprintf(stderr, "connecting %s failed: %s\n", std::string(rawValue(provider)).c_str(),
                         qPrintable(hooks.error().value_or(QString())));
            return 1;
        }
    }
    return 0;
}
