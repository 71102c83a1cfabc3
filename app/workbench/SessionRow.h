#pragma once

#include "core/model/AgentSession.h"
#include "core/panel/LiveTaskDetail.h"

#include <QString>
#include <optional>

namespace ferrolune {

class WorkbenchStore;

// One row of the session list as the workspace derives it at one redraw.
struct SessionRow
{
    const WorkbenchStore* store = nullptr;
    AgentSession session;
    // The store's live task of the session, which dates the row.
    std::optional<LiveTaskDetail> liveTask;
    SessionPhase phase = SessionPhase::unknown;
    std::optional<QString> activityTimeText;
    bool selected = false;
    bool expanded = false;

    // What the session waits for, when its phase needs the user.
    std::optional<QString> attentionReason() const;
    // The last live activity, when there is one after 1970.
    std::optional<Instant> shownActivityAt() const;
    // When the session was last active: its last live activity, else the session's own update
    // time; only after 1970.
    std::optional<Instant> lastActiveAt() const;
    // What the row is besides a session of its source: "示例" for an example, "已导入" for a
    // copy saved from a file (it may be listed beside the source's own); empty otherwise.
    QString marker() const { return markerOf(session); }
    // The same for any list of sessions, so that every list tells a copy from its source alike.
    static QString markerOf(const AgentSession& session);
    // The project shown beside the title; empty when the title already begins with it.
    QString projectText() const;
    // What names a session to a screen reader wherever it is listed: its title, its marker when
    // it has one, and its agent's name.
    static QStringList spokenParts(const AgentSession& session);
    // The spoken parts and the phase label, joined as every list of names is.
    QString accessibilityLabel() const;

    // Whether the drawn row must be refreshed: a collapsed row ignores its live task but for the
    // time of its last activity.
    friend bool operator==(const SessionRow& left, const SessionRow& right);
};

} // namespace ferrolune
