#pragma once

#include "core/panel/LiveTaskDetail.h"

#include <QString>

namespace ferrolune {

// The run-time label beside one live task: its text, tooltip and whether it counts up by itself.
struct CompactTaskDuration
{
    QString text;
    QString toolTip;
    // No run time is known: the em dash in the muted colour.
    bool isPlaceholder = false;

    // Whether the label redraws once a second: the task's run has started and not ended.
    static bool counts(const LiveTaskDetail& task);
    static CompactTaskDuration label(const LiveTaskDetail& task, Instant at);
    // "m:ss" below an hour, "h:mm:ss" from an hour on; whole seconds, truncated.
    static QString timeText(std::int64_t seconds);

    friend bool operator==(const CompactTaskDuration&, const CompactTaskDuration&) = default;
};

} // namespace ferrolune
