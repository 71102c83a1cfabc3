#pragma once

#include "core/codex/activity/CodexActivityObserving.h"
#include "core/codex/activity/CodexActivitySnapshot.h"
#include "hooksupport/Instant.h"
#include "platform/UptimeClock.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace ferrolune {

class CodexActivityWorker;

// The observer's time sources and publication tick, replaceable in tests.
struct CodexActivityObserverOptions
{
    std::function<Instant()> clock = currentInstant;
    // Seconds of uptime, for the throttle of hints.
    std::function<double()> uptime = UptimeClock::uptime;
    // No timer when absent: tick() drives publication.
    std::optional<int> tickMilliseconds = 5000;
};

// Follows the session logs of the Codex sessions the store cares about, read-only and never
// through a link, and hands on the snapshot of each. Works on a thread of its own ("fl-codex-log"),
// where the callback and the hint are called; configure and stop may be called from any thread.
class CodexActivityObserver final : public CodexActivityObserving
{
public:
    using Snapshots = QHash<QString, CodexActivitySnapshot>;
    using Callback = std::function<void(const Snapshots&)>;
    using ActivityHint = std::function<void(const QString& sessionID)>;

    static constexpr int maximumNewFilesPerConfigure = 100;

    using Options = CodexActivityObserverOptions;

    // `activityHint` may be empty. Watches only logs below <codexHome>/sessions.
    CodexActivityObserver(const QString& codexHome, ActivityHint activityHint, Callback callback,
                          Options options = Options());
    ~CodexActivityObserver() override;
    CodexActivityObserver(const CodexActivityObserver&) = delete;
    CodexActivityObserver& operator=(const CodexActivityObserver&) = delete;

    void configure(QHash<QString, QString> sessions) override;
    void stop() override;
    // One tick of the timer: publish, then hint.
    void tick();

    // Whether the store may watch `path` for `sessionID`: a live session id, a ".jsonl" file named
    // with its thread, below `allowedDirectory`, reached through no link.
    static bool isAllowed(const QString& path, const QString& sessionID, const QString& allowedDirectory);

private:
    std::unique_ptr<QThread> m_thread;
    CodexActivityWorker* m_worker = nullptr;
};

} // namespace ferrolune
