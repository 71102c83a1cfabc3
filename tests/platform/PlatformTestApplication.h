#pragma once

#include <QCoreApplication>

namespace ferrolune::test {

// Reaping and handover waits need an event loop; the suite keeps one application object.
inline void ensurePlatformApplication()
{
    if (QCoreApplication::instance() != nullptr)
        return;
    static int argc = 1;
    static char name[] = "platform_tests";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

} // namespace ferrolune::test
