/*
 * These helpers build single log lines as JSON text, with every time given in seconds from one
 * base moment. The turn events all pass through event, tool items through item as well, while
 * context writes a record type of its own. Strings are pasted in unescaped, so a caller can place
 * JSON escapes or further fields, and must keep the text valid.
 */
#pragma once

#include "hooksupport/Instant.h"

#include <QDateTime>
#include <QTimeZone>
#include <string>

// Lines of a Codex session log, as Codex writes them, for the reducer and observer tests.
namespace ferrolune::test::codexlog {

inline const std::string thread = "0f8fad5b-d9cb-469f-a165-70867728950e";
// 2025-06-01T10:00:00Z.
inline constexpr double baseUnix = 1748772000;

// The counterpart of timestamp: the same seconds give the Instant expected for a line.
inline Instant at(double seconds)
{
    return instantFromUnix(baseUnix + seconds);
}

inline std::string timestamp(double seconds)
{
    // Scaled to milliseconds before the cast, so fractions of a second survive; 9 gives
    // 2025-06-01T10:00:09.000Z.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>((baseUnix + seconds) * 1000), QTimeZone::utc())
        .toString(Qt::ISODateWithMs)
        .toStdString();
}

// `more` is added inside the payload behind turn_id, so it must be empty or begin with a comma.
inline std::string event(const std::string& type, const std::string& turn, double seconds,
                         const std::string& more = {})
{
    return R"({"timestamp":")" + timestamp(seconds) + R"(","type":"event_msg","payload":{"type":")" + type +
           R"(","turn_id":")" + turn + "\"" + more + "}}";
}

inline std::string started(const std::string& turn, double seconds)
{
    return event("task_started", turn, seconds, R"(,"model_context_window":258400)");
}

inline std::string completed(const std::string& turn, double seconds)
{
    return event("task_complete", turn, seconds, R"(,"last_agent_message":"Done.")");
}

inline std::string aborted(const std::string& turn, double seconds)
{
    return event("turn_aborted", turn, seconds, R"(,"reason":"interrupted")");
}

inline std::string item(const std::string& turn, const std::string& kind, double seconds,
                        const std::string& more = {})
{
    // Here `more` lands beside the item object, not in it, which is where the tool times are
    // placed.
    return event("item_completed", turn, seconds, R"(,"item":{"type":")" + kind + R"(","id":"i"})" + more);
}

// A tool item whose run ended `completedOffset` seconds from the record's own time.
inline std::string timedTool(const std::string& turn, const std::string& kind, double seconds,
                             double completedOffset = 0, double startedMs = 1)
{
    // With seconds 0 and an offset of 5 this is 1748772005000, five seconds after the record's
    // time.
    const auto completedMs = static_cast<long long>((baseUnix + seconds + completedOffset) * 1000);
    return item(turn, kind, seconds,
                R"(,"started_at_ms":)" + std::to_string(static_cast<long long>(startedMs)) +
                    R"(,"completed_at_ms":)" + std::to_string(completedMs));
}

inline std::string context(const std::string& turn, const std::string& model, double seconds)
{
    return R"({"timestamp":")" + timestamp(seconds) +
           R"(","type":"turn_context","payload":{"cwd":"/w","turn_id":")" + turn + R"(","model":")" + model +
           R"(","approval_policy":"never"}})";
}

} // namespace ferrolune::test::codexlog
