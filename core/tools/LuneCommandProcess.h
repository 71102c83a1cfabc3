#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <memory>
#include <optional>
#include <sys/types.h>

namespace ferrolune {

class ChildProcess;

// One run of a quick command: `<shell> -lc <command>` in its directory, in a process group of
// its own, stdin at end of file, stdout and stderr in one pipe of which the first 64 KiB are
// kept. Polled by its owner, never waited for; every operation does nothing once it ended.
class LuneCommandProcess final
{
public:
    static constexpr qsizetype outputLimit = 65536;
    // Time between a gentle stop and the SIGKILL that follows it.
    static constexpr double stopGraceSeconds = 2.0;

    // Starts the run at once. `environment` ("NAME=value" entries) is exactly what the child
    // gets; absent: the environment this process was started with. `shell`: absent means the
    // user's login shell. The shell is killed when the calling thread ends (the application's
    // death included), so create runs on a thread that outlives them, such as the main thread.
    // Throws LuneLocalToolError badDirectory (checked first), invalid or launchFailed.
    LuneCommandProcess(const QString& command, const QString& directory,
                       std::optional<QStringList> environment = std::nullopt,
                       std::optional<QString> shell = std::nullopt);
    // Kills the group of a run still going and reaps it: no child outlives its run.
    ~LuneCommandProcess();
    LuneCommandProcess(const LuneCommandProcess&) = delete;
    LuneCommandProcess& operator=(const LuneCommandProcess&) = delete;

    // Collects output, notices a child that ended and was reaped (what its group left behind
    // killed) on a thread of its own, and sends SIGKILL once a gentle stop is 2 s old. Never
    // waits.
    void poll();
    // SIGTERM to the group, once per run.
    void stop();
    // SIGKILL to the group, on every call.
    void stopImmediately();

    // The kept bytes decoded as UTF-8, invalid sequences as U+FFFD; decoded again only after
    // new bytes arrived.
    QString output() const;

    const QUuid& id() const { return m_id; }
    pid_t pid() const { return m_pid; }
    bool running() const { return m_running; }
    std::optional<int> exitCode() const { return m_exitCode; }
    bool wasStopped() const { return m_wasStopped; }
    bool outputTruncated() const { return m_outputTruncated; }

private:
    void drain();

    QUuid m_id;
    pid_t m_pid = 0;
    bool m_running = false;
    std::optional<int> m_exitCode;
    bool m_wasStopped = false;
    bool m_outputTruncated = false;
    QByteArray m_bytes;
    std::optional<double> m_stoppedAt;
    bool m_killSent = false;
    std::unique_ptr<ChildProcess> m_child;
    mutable std::optional<QString> m_decoded;
};

} // namespace ferrolune
