#pragma once

#include "core/codex/activity/CodexActivitySnapshot.h"
#include "core/codex/ipc/CodexRuntimeHealth.h"
#include "core/codex/ipc/CodexRuntimeRequests.h"
#include "hooksupport/Instant.h"
#include "platform/UptimeClock.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <string>
#include <thread>

namespace ferrolune {

class FileDescriptor;

// The observer's clocks and its wait, replaceable in tests. Deadlines and waits go on `uptime`;
// only the dates of snapshots come from `clock`.
struct CodexRuntimeObserverOptions
{
    std::function<Instant()> clock = currentInstant;
    std::function<double()> uptime = UptimeClock::uptime;
    // Waits up to `seconds`, ending early once `requests` holds a stop or a reconnect request.
    std::function<void(CodexRuntimeRequests& requests, double seconds)> wait =
        [](CodexRuntimeRequests& requests, double seconds) { requests.waitForWake(seconds); };
};

// The client of the Codex desktop app's IPC socket (<Codex home>/ipc/ipc.sock): follows up to 8
// conversations the store asks for and reports their live activity, a coarse health and short
// diagnostics. Works on a thread of its own ("fl-codex-ipc"), where every callback is called;
// configure, stop and requestReconnect may be called from any thread. Where no hub serves the
// socket, it only looks for the file every 5 s.
class CodexRuntimeObserver final
{
public:
    using Snapshots = QHash<QString, CodexActivitySnapshot>;
    using Callback = std::function<void(const Snapshots&)>;
    using Diagnostic = std::function<void(const QString&)>;
    using HealthCallback = std::function<void(CodexRuntimeHealth)>;
    using Options = CodexRuntimeObserverOptions;

    static constexpr double absentSocketWaitSeconds = 5;
    static constexpr double stoppedWaitSeconds = 3;
    static constexpr double longConnectionSeconds = 60;
    static constexpr double longestWaitSeconds = 300;

    // `diagnostic` and `health` may be empty. The reconnect loop starts at once.
    CodexRuntimeObserver(const QString& codexHome, Diagnostic diagnostic, HealthCallback health,
                         Callback callback, Options options = Options());
    // Stops and waits for the loop to end.
    ~CodexRuntimeObserver();
    CodexRuntimeObserver(const CodexRuntimeObserver&) = delete;
    CodexRuntimeObserver& operator=(const CodexRuntimeObserver&) = delete;

    void configure(const QStringList& sessionIDs, const QStringList& rearmIDs);
    // Ends a wait at once and a connection within an iteration; the health `stopped` follows once
    // the loop ended.
    void stop();
    // Drops the connection and connects again at once.
    void requestReconnect();

    // The wait after `failures` connections failed in a row: 3, 6, 12, … 192 s, then 300 s.
    static double reconnectWait(int failures);

private:
    friend class CodexRuntimeConnection;

    // What a failed connection or update reports: the IPC case's name, else "parse-error".
    static QString diagnosticText(const std::exception_ptr& error);

    void run();
    void connectedRun();
    void reportHealth(CodexRuntimeHealth health);
    void deliver(const Snapshots& snapshots) const;
    void diagnose(const QString& text) const;
    // Waits `seconds` unless a stop or a reconnect request comes first; false when stopped.
    bool wait(double seconds);

    const std::string m_socketPath;
    const Diagnostic m_diagnostic;
    const HealthCallback m_health;
    const Callback m_callback;
    const Options m_options;
    CodexRuntimeRequests m_requests;
    std::thread m_thread;
};

} // namespace ferrolune
