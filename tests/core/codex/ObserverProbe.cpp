/*
 * Turns an observer's callbacks into list entries and signals on the probe's own thread. The
 * functions handed out post their payload through Qt's event queue, so nothing arrives until that
 * thread runs its event loop.
 */
#include "tests/core/codex/ObserverProbe.h"

#include <QPointer>

namespace ferrolune::test {

ObserverProbe::ObserverProbe()
{
    ensureApplication();
}

CodexActivityObserver::Callback ObserverProbe::callback()
{
    // The posted call copies its arguments, since it runs after the observer's call has returned.
    return [probe = QPointer(this)](const CodexActivityObserver::Snapshots& map) {
        QMetaObject::invokeMethod(
            probe,
            [probe, map] {
                probe->published.append(map);
                Q_EMIT probe->didPublish();
            },
            Qt::QueuedConnection);
    };
}

CodexActivityObserver::ActivityHint ObserverProbe::activityHint()
{
    return [probe = QPointer(this)](const QString& sessionID) {
        QMetaObject::invokeMethod(
            probe,
            [probe, sessionID] {
                probe->hints.append(sessionID);
                Q_EMIT probe->didHint();
            },
            Qt::QueuedConnection);
    };
}

CodexActivityObserver::Options ObserverProbe::options()
{
    // These lambdas hold a bare this, so the probe has to outlive the observer that calls them.
    return {.clock = [this] { return now.load(); },
            .uptime = [this] { return uptime.load(); },
            .tickMilliseconds = std::nullopt};
}

void ensureApplication()
{
    if (QCoreApplication::instance() != nullptr)
        return;
    // QCoreApplication keeps referring to argc and argv for its whole life, so they must be
    // static.
    static int argc = 1;
    static char name[] = "core_tests";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

} // namespace ferrolune::test
