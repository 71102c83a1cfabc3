/*
 * Builds the application on the first call only, after setting the platform its constructor reads,
 * from static arguments Qt keeps referring to.
 */
#include "OffscreenApplication.h"

#include <QGuiApplication>

namespace ferrolune::test {

void ensureOffscreenApplication()
{
    if (QCoreApplication::instance() != nullptr)
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "shell_panel_tests";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

} // namespace ferrolune::test
