#pragma once

#include "hooksupport/AgentHookEventKind.h"
#include "hooksupport/AgentHookProvider.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string_view>

// What the relay knows of each provider: its hook events and the kinds they project to, which
// inputs it relays, where its turn id is and what it answers. The one table behind the providers'
// event lists, the relay's command line, the projection and the kinds an observation accepts;
// what the application knows of an agent's hook sits beside its descriptor (AgentHookSupport).
namespace ferrolune::AgentHookProviderTable {

using Kind = AgentHookEventKind;

// A sub-type value and the kind it stands for.
struct SubType
{
    std::string_view value;
    Kind kind;
};

// The key whose string value decides the kind of an event.
struct SubTypeRule
{
    const char* key;
    std::span<const SubType> values;
};

// An event name and either its kind or the rule that decides its kind.
struct EventRow
{
    std::string_view event;
    std::optional<Kind> kind;
    std::optional<SubTypeRule> subType = std::nullopt;
};

inline constexpr SubType notificationTypes[]{{"permission_prompt", Kind::waitingForPermission},
                                             {"idle_prompt", Kind::waitingForInput}};
inline constexpr SubType cursorStatuses[]{
    {"completed", Kind::turnEnded}, {"aborted", Kind::aborted}, {"error", Kind::failed}};
inline constexpr SubType finalStopReasons[]{{"completed", Kind::turnEnded},
                                            {"cancelled", Kind::aborted},
                                            {"interrupted", Kind::aborted},
                                            {"failed", Kind::failed}};

inline constexpr SubTypeRule notification{"notification_type", notificationTypes};
inline constexpr SubTypeRule cursorStop{"status", cursorStatuses};
inline constexpr SubTypeRule finalStop{"final_stop_reason", finalStopReasons};

// Rows in the order of the provider's event list.
inline constexpr EventRow claudeRows[]{
    {"SessionStart", Kind::sessionStarted}, {"UserPromptSubmit", Kind::running},
    {"Notification", {}, notification},     {"Stop", Kind::turnEnded},
    {"StopFailure", Kind::failed},          {"SessionEnd", Kind::sessionEnded},
};
inline constexpr EventRow cursorRows[]{
    {"sessionStart", Kind::sessionStarted},
    {"stop", {}, cursorStop},
    {"sessionEnd", Kind::sessionEnded},
};
inline constexpr EventRow qoderRows[]{
    {"SessionStart", Kind::sessionStarted},
    {"Stop", Kind::turnEnded},
    {"StopFailure", Kind::failed},
    {"SessionEnd", Kind::sessionEnded},
};
inline constexpr EventRow kimiRows[]{
    {"TurnStarted", Kind::running},
    {"Interrupt", Kind::aborted},
    {"StopFailure", Kind::failed},
};
inline constexpr EventRow codebuddyRows[]{
    {"Notification", {}, notification},
    {"FinalStop", {}, finalStop},
    {"SessionEnd", Kind::sessionEnded},
};

// Which inputs of a provider are relayed; every other is refused as an unsupported event.
struct Relayed
{
    // Subagents' events (an "agent_id" member) are left out.
    bool mainAgentOnly = false;
    // Only this release's events (its "version" member) are relayed.
    std::string_view version{};
    // Internal continuations and truncation recoveries are no turn of the user's.
    bool leavesOutContinuations = false;
};

// Where a provider's events carry the turn they belong to.
enum class Turn
{
    none,
    promptID,     // "prompt_id", a valid id
    qwenPromptID, // "prompt_id", a valid id or Qwen Code's "<UUID>########<number>"
    generationID, // "generation_id", a valid id
    kimiTurnID,   // "turn_id", a valid id or a whole number
};

// One provider's row.
struct ProviderRow
{
    AgentHookProvider provider;
    // Its events, in the order of its event list.
    std::span<const EventRow> events;
    Relayed relayed{};
    Turn turn = Turn::none;
    // Its events name a conversation, which keys its sessions when present (Cursor).
    bool keyedByConversation = false;
    // What the relay writes back for an event it relays; nothing for none.
    std::string_view acknowledgement{};
};

// One row per provider, in its declaration order; Qwen Code shares Claude Code's events.
inline constexpr ProviderRow providers[]{
    {.provider = AgentHookProvider::claude, .events = claudeRows, .turn = Turn::promptID},
    {.provider = AgentHookProvider::cursor,
     .events = cursorRows,
     .turn = Turn::generationID,
     .keyedByConversation = true},
    {.provider = AgentHookProvider::qwen,
     .events = claudeRows,
     .relayed = {.mainAgentOnly = true},
     .turn = Turn::qwenPromptID},
    {.provider = AgentHookProvider::qoder, .events = qoderRows},
    {.provider = AgentHookProvider::kimi, .events = kimiRows, .turn = Turn::kimiTurnID},
    {.provider = AgentHookProvider::codebuddy,
     .events = codebuddyRows,
     .relayed = {.mainAgentOnly = true, .version = "2.164.0", .leavesOutContinuations = true},
     .turn = Turn::generationID,
     .acknowledgement = "{\"async\":true}\n"},
};

constexpr const ProviderRow& rowOf(AgentHookProvider provider)
{
    return providers[static_cast<std::size_t>(provider)];
}

// Claude Code's status line rides the pipeline under an event name of its own, which is none of
// its hook events; it is the only source of `quota`.
inline constexpr AgentHookProvider statusLineProvider = AgentHookProvider::claude;
inline constexpr std::string_view statusLineEvent = "statusline";

constexpr std::span<const EventRow> rowsOf(AgentHookProvider provider)
{
    return rowOf(provider).events;
}

// The kinds a row can project to.
constexpr bool rowProduces(const EventRow& row, Kind kind)
{
    if (!row.subType)
        return row.kind == kind;
    return std::ranges::any_of(row.subType->values, [&](const SubType& value) { return value.kind == kind; });
}

constexpr bool produces(AgentHookProvider provider, Kind kind)
{
    if (kind == Kind::quota)
        return provider == statusLineProvider;
    return std::ranges::any_of(rowsOf(provider), [&](const EventRow& row) { return rowProduces(row, kind); });
}

namespace check {
// Names within one list are distinct, so the first match is the only one.
template <typename Row, typename Name> constexpr bool distinct(std::span<const Row> rows, Name name)
{
    for (std::size_t index = 0; index < rows.size(); ++index) {
        for (std::size_t other = index + 1; other < rows.size(); ++other) {
            if (name(rows[index]) == name(rows[other]))
                return false;
        }
    }
    return true;
}

constexpr bool wellFormed(std::span<const EventRow> rows)
{
    for (const EventRow& row : rows) {
        if (row.event.empty() || row.event == statusLineEvent || rowProduces(row, Kind::quota) ||
            row.kind.has_value() == row.subType.has_value())
            return false;
        if (row.subType && (row.subType->values.empty() ||
                            !distinct(row.subType->values, [](const SubType& value) { return value.value; })))
            return false;
    }
    return !rows.empty() && distinct(rows, [](const EventRow& row) { return row.event; });
}

constexpr bool inOrder()
{
    for (std::size_t index = 0; index < std::size(providers); ++index) {
        if (providers[index].provider != static_cast<AgentHookProvider>(index))
            return false;
    }
    return std::size(providers) == EnumNames<AgentHookProvider>::names.size();
}
} // namespace check

static_assert(check::inOrder(), "one row per provider, in declaration order");
static_assert(std::ranges::all_of(providers,
                                  [](const ProviderRow& row) { return check::wellFormed(row.events); }),
              "every provider's events are named, distinct, and leave the status line and quota alone");
static_assert(rowsOf(AgentHookProvider::qwen).data() == rowsOf(AgentHookProvider::claude).data(),
              "Qwen Code and Claude Code share one vocabulary");

} // namespace ferrolune::AgentHookProviderTable
