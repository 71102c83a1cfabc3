#pragma once

#include "core/codex/activity/CodexActivitySnapshot.h"
#include "core/codex/ipc/CodexIPCRuntimeProjection.h"
#include "core/codex/ipc/CodexRuntimeHealth.h"
#include "core/codex/ipc/CodexRuntimeRearmPlan.h"
#include "core/codex/ipc/CodexRuntimeRecoveryBackoff.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <limits>
#include <optional>

namespace ferrolune {

// One desktop conversation this client follows: the hub client that handles it, and its state.
struct CodexRuntimeFollow
{
    QString owner;
    CodexIPCRuntimeProjection projection;
    // Uptime when the follow began waiting for its first snapshot.
    double waitingSince = 0;

    // A snapshot has been applied.
    bool isLive() const;
};

// A request sent and not yet answered.
struct CodexRuntimePendingRequest
{
    // The session it is about; none for "initialize".
    std::optional<QString> id;
    // Uptime when it was sent.
    double at = 0;
    // An owner discovery for a conversation already followed.
    bool heartbeat = false;
};

// What one connection to the desktop hub knows and owes; nothing of it survives the connection.
// Keys are session ids; times are uptime seconds.
struct CodexRuntimeFollowState
{
    using Snapshots = QHash<QString, CodexActivitySnapshot>;

    static inline const QString initializingClient = QStringLiteral("initializing-client");
    static constexpr int maximumAttempts = 5;
    static constexpr double longestRetrySeconds = 30;
    static constexpr double redeliverSeconds = 4;

    QString clientID = initializingClient;
    QHash<QString, CodexRuntimePendingRequest> pending;
    QHash<QString, CodexRuntimeFollow> follows;
    CodexRuntimeRearmPlan rearmPlan;
    // Requested conversations whose last turn ended or failed: not followed until re-armed.
    QSet<QString> terminal;
    QHash<QString, CodexRuntimeRecoveryBackoff> backoffs;
    QHash<QString, double> retryAt;
    QHash<QString, int> attempts;
    QSet<QString> retrying;
    QSet<QString> unsupported;
    // The store's choice as this iteration took it, and as the pruning last saw it.
    QStringList requested;
    QStringList lastRequested;
    Snapshots terminalSnapshots;
    std::optional<Snapshots> lastDelivered;
    double lastDeliveredAt = -std::numeric_limits<double>::infinity();
    double heartbeatDue = 0;
    double publishDue = 0;

    // The stream's healthy time no longer counts.
    void spoilHealthyTime(const QString& id);
    void markHealthy(const QString& id, double now);
    void forgetRequests(const QString& id);
    bool hasPendingRequest(const QString& id) const;
    // Schedules the next discovery after a failed follow: 2, 4, 8, 16, then 30 s.
    void retry(const QString& id, double now);

    // The health this state shows, the first rule that holds.
    CodexRuntimeHealth health() const;
    // Live snapshots of the followed conversations over the unexpired terminal ones.
    Snapshots snapshots(Instant now) const;
    // Whether `map` must go out: it presents differently from the last delivery, or that is 4 s old.
    bool shouldDeliver(const Snapshots& map, Instant now, double uptime) const;
};

} // namespace ferrolune
