#pragma once

#include "core/codex/activity/CodexActivityObserver.h"

#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QStringList>
#include <atomic>

namespace ferrolune::test {

// Receives an observer's publications and hints on the test's thread and signals each, so tests
// wait for them with QSignalSpy. Time stands still unless the test moves it.
class ObserverProbe final : public QObject
{
    Q_OBJECT

public:
    ObserverProbe();

    CodexActivityObserver::Callback callback();
    CodexActivityObserver::ActivityHint activityHint();
    // A clock and uptime the test sets; no timer, ticks come from the test.
    CodexActivityObserver::Options options();

    QList<CodexActivityObserver::Snapshots> published;
    QStringList hints;
    std::atomic<double> now{0};
    std::atomic<double> uptime{1000};

Q_SIGNALS:
    void didPublish();
    void didHint();
};

// The application object an event loop needs, made once.
void ensureApplication();

} // namespace ferrolune::test
