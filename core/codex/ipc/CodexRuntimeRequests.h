#pragma once

#include "core/codex/ipc/CodexRuntimeHealth.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace ferrolune {

// What the store asks of the desktop IPC client, shared between the store's thread and the
// client's: the conversations to follow and re-arm, reconnects, the stop, and the last health
// reported. Every member takes the one lock and never calls out while holding it; a stop or a
// reconnect request wakes the client's wait.
class CodexRuntimeRequests final
{
public:
    static constexpr qsizetype maximumFollows = 8;

    // The requests one receive iteration takes.
    struct Configuration
    {
        QStringList requested;
        QSet<QString> rearm;
        bool stopped = false;
    };

    // Keeps the first 8 live Codex session ids, in order, and adds those of `rearmIDs` among them
    // to the pending re-arms.
    void configure(const QStringList& sessionIDs, const QStringList& rearmIDs);
    // Returns true only the first time.
    bool stop();
    void requestReconnect();

    bool stopped() const;
    // Reads and clears a pending reconnect request.
    bool takeReconnectRequest();
    // Blocks up to `seconds` until stopped or a reconnect is requested.
    void waitForWake(double seconds);
    // Whether a stop or a reconnect request would end a wait now.
    bool woken() const;
    // The requested ids and the pending re-arms, which are cleared.
    Configuration configuration();
    // The value to hand to the owner: `stopped` once stopped, and nothing when it repeats the
    // last one.
    std::optional<CodexRuntimeHealth> healthToReport(CodexRuntimeHealth health);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopped = false;
    QStringList m_requested;
    QSet<QString> m_rearm;
    bool m_reconnectRequested = false;
    std::optional<CodexRuntimeHealth> m_lastHealth;
};

} // namespace ferrolune
