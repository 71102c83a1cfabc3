/*
 * Reduces an agent's raw hook input to a small envelope holding only an event kind, checked
 * identifiers, quota windows and delivery data. The input is parsed once, then the provider's
 * table row decides whether the event is relayed, which kind it becomes and where its turn id is
 * found. Status lines take a separate path that yields quota windows and needs no session.
 * Unusable input is refused by throwing, whereas a malformed optional identifier is simply left
 * out.
 */
#include "hooksupport/AgentHookProjection.h"

#include "hooksupport/AgentHookJson.h"
#include "hooksupport/AgentHookLimits.h"
#include "hooksupport/AgentHookProviderTable.h"
#include "hooksupport/Uuid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

namespace ferrolune {

namespace {
using Case = AgentHookFailure::Case;
using Kind = AgentHookEventKind;
using json = nlohmann::json;
using AgentHookProviderTable::EventRow;
using AgentHookProviderTable::SubType;

[[noreturn]] void refuse(Case failure)
{
    throw AgentHookFailure(failure);
}

// A key holding JSON null gives a pointer to that null, not nullptr, so callers can tell it from a
// missing key. The pointer is good only as long as the input lives.
const json* valueOf(const json& input, const char* key)
{
    const auto found = input.find(key);
    return found == input.end() ? nullptr : &*found;
}

// A value of another type gives nullptr, just as a missing key does.
const std::string* stringOf(const json& input, const char* key)
{
    const json* value = valueOf(input, key);
    return value ? value->get_ptr<const std::string*>() : nullptr;
}

// Copied only when valid as it stands: an id is never trimmed or repaired.
std::optional<std::string> identifier(const json& input, const char* key)
{
    const std::string* text = stringOf(input, key);
    if (!text || !AgentHookProjection::validID(*text))
        return std::nullopt;
    return *text;
}

// Only a missing key or a literal false passes; null, 0 and "false" do not, so an odd value keeps
// the event from being relayed.
bool isAbsentOrFalse(const json& input, const char* key)
{
    const json* value = valueOf(input, key);
    return !value || (value->is_boolean() && !value->get<bool>());
}

// Inputs the pipeline does not relay: subagents' events, and the others the provider's row names.
bool isRelayed(const json& input, AgentHookProvider provider)
{
    const AgentHookProviderTable::Relayed& rule = AgentHookProviderTable::rowOf(provider).relayed;
    // The key's presence is enough, whatever its value, null included.
    if (rule.mainAgentOnly && input.contains("agent_id"))
        return false;
    // An empty version in the table means no version is demanded. Otherwise the input must carry
    // exactly that string; a missing or numeric version fails.
    if (!rule.version.empty()) {
        const std::string* version = stringOf(input, "version");
        if (!version || *version != rule.version)
            return false;
    }
    return !rule.leavesOutContinuations || (isAbsentOrFalse(input, "is_internal_continuation") &&
                                            isAbsentOrFalse(input, "is_truncation_recovery"));
}

Kind kindOf(const json& input, AgentHookProvider provider, std::string_view event)
{
    // Tested first, so the relay rules and event rows below do not apply to status lines.
    if (AgentHookProjection::isStatusLine(provider, event))
        return Kind::quota;
    if (!isRelayed(input, provider))
        refuse(Case::unsupportedEvent);
    const auto rows = AgentHookProviderTable::rowsOf(provider);
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [&](const EventRow& candidate) { return candidate.event == event; });
    if (row == rows.end())
        refuse(Case::unsupportedEvent);
    // A row without a subType must carry a kind in the table, as it is dereferenced unchecked.
    if (!row->subType)
        return *row->kind;
    const std::string* value = stringOf(input, row->subType->key);
    const auto values = row->subType->values;
    // A missing or non-string field matches no value, so it is refused like an unknown one.
    const auto match = std::find_if(values.begin(), values.end(),
                                    [&](const SubType& subType) { return value && subType.value == *value; });
    if (match == values.end())
        refuse(Case::unsupportedEvent);
    return match->kind;
}

// The usable quota windows of a Claude Code status line, in a fixed order; none fails.
std::vector<AgentHookRateWindow> statusLineWindows(const json& input, Instant now)
{
    using Name = AgentHookRateWindow::Name;
    // The result follows the order of this array, not the order of keys in the input.
    static constexpr std::pair<const char*, Name> keys[]{
        {"five_hour", Name::fiveHour}, {"seven_day", Name::sevenDay}, {"spend_limit", Name::spendLimit}};
    std::vector<AgentHookRateWindow> windows;
    const json* limits = valueOf(input, "rate_limits");
    if (!limits || !limits->is_object())
        refuse(Case::invalidInput);
    for (const auto& [key, name] : keys) {
        const json* window = valueOf(*limits, key);
        // An unusable window is skipped, so one bad entry does not cost the others. Only when no
        // window is left is the input refused.
        if (!window || !window->is_object())
            continue;
        const json* used = valueOf(*window, "used_percentage");
        const json* resets = valueOf(*window, "resets_at");
        const auto percentage = used ? AgentHookJson::finiteNumber(*used) : std::nullopt;
        const auto resetsAt = resets ? AgentHookJson::finiteNumber(*resets) : std::nullopt;
        if (!percentage || !resetsAt)
            continue;
        const AgentHookRateWindow candidate{name, *percentage, instantFromUnix(*resetsAt)};
        if (candidate.hasValidPercentage() && candidate.resetsWithinHorizonOf(now))
            windows.push_back(candidate);
    }
    if (windows.empty())
        refuse(Case::invalidInput);
    return windows;
}

// Kimi Code sends its turn id as text or as a JSON number; a number counts only when it is
// a whole, non-negative value that a double holds exactly.
std::optional<std::string> kimiTurnIdentifier(const json& input)
{
    if (auto id = identifier(input, "turn_id"))
        return id;
    // Beyond this, neighbouring integers can share one double: 2^53 + 1 is rounded to 2^53, so two
    // turns could end up with the same id.
    constexpr std::uint64_t largestExact = 9007199254740991; // 2^53 - 1
    const json* value = valueOf(input, "turn_id");
    if (!value)
        return std::nullopt;
    // Unsigned is tested first because is_number_integer holds for it too. 42 and 42.0 both give
    // "42", while -1 and 4.5 give nothing.
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        if (number <= largestExact)
            return std::to_string(number);
    } else if (value->is_number_integer()) {
        const auto number = value->get<std::int64_t>();
        if (number >= 0 && static_cast<std::uint64_t>(number) <= largestExact)
            return std::to_string(number);
    } else if (value->is_number_float()) {
        const auto number = value->get<double>();
        if (std::isfinite(number) && number >= 0 && number <= static_cast<double>(largestExact) &&
            std::trunc(number) == number)
            return std::to_string(static_cast<std::uint64_t>(number));
    }
    return std::nullopt;
}

// A missing or malformed turn id gives nothing and does not refuse the event.
std::optional<std::string> turnIdentifier(const json& input, AgentHookProvider provider)
{
    using Turn = AgentHookProviderTable::Turn;
    switch (AgentHookProviderTable::rowOf(provider).turn) {
    case Turn::promptID:
        return identifier(input, "prompt_id");
    case Turn::qwenPromptID: {
        // Goes through validTurnID because identifier would reject the '#' characters of this
        // form.
        const std::string* text = stringOf(input, "prompt_id");
        if (text && AgentHookProjection::validTurnID(*text, provider))
            return *text;
        return std::nullopt;
    }
    case Turn::generationID:
        return identifier(input, "generation_id");
    case Turn::kimiTurnID:
        return kimiTurnIdentifier(input);
    case Turn::none:
        break;
    }
    return std::nullopt;
}
} // namespace

// Provider, event and generation come from the caller, not from the input. Every refusal throws
// AgentHookFailure, so an envelope is returned only when complete.
AgentHookEnvelope AgentHookProjection::project(std::string_view input, AgentHookProvider provider,
                                               std::string_view event, std::string_view generation,
                                               Instant now)
{
    // The size is checked before parsing, so oversized text is never parsed. Exactly inputBytes is
    // still accepted.
    if (input.size() > AgentHookLimits::inputBytes || !Uuid::isValid(generation))
        refuse(Case::invalidInput);
    const json object = AgentHookJson::parseObject(input, Case::invalidInput);
    // The input may omit its event name, but a name it does give must agree with the caller's. A
    // name that is not a string counts as omitted.
    const std::string* namedEvent = stringOf(object, "hook_event_name");
    if (namedEvent && *namedEvent != event)
        refuse(Case::invalidInput);

    AgentHookEnvelope envelope;
    envelope.kind = kindOf(object, provider, event);
    if (envelope.kind == Kind::quota)
        envelope.rateLimits = statusLineWindows(object, now);
    envelope.sessionID = identifier(object, "session_id");
    if (AgentHookProviderTable::rowOf(provider).keyedByConversation)
        envelope.conversationID = identifier(object, "conversation_id");
    // Other kinds need at least one of the two ids. As malformed ids were dropped above, an input
    // whose only id is malformed is refused here.
    if (envelope.kind != Kind::quota && !envelope.sessionID && !envelope.conversationID)
        refuse(Case::invalidInput);
    envelope.turnID = turnIdentifier(object, provider);
    envelope.sourceEventID = identifier(object, "event_id");
    envelope.schemaVersion = 1;
    envelope.provider = provider;
    envelope.generation = std::string(generation);
    // Fresh for each call, so projecting the same input twice gives two receipts. The queue names
    // record files by this id and recognises repeats by sourceEventID instead.
    envelope.receiptID = Uuid::random().text();
    envelope.receivedAt = now;
    return envelope;
}

// Judges by name alone; project can still refuse an accepted event because of its contents, such
// as an unknown sub-type.
bool AgentHookProjection::acceptsEvent(AgentHookProvider provider, std::string_view event)
{
    const auto names = events(provider);
    return isStatusLine(provider, event) || std::find(names.begin(), names.end(), event) != names.end();
}

bool AgentHookProjection::isStatusLine(AgentHookProvider provider, std::string_view event)
{
    return provider == AgentHookProviderTable::statusLineProvider &&
           event == AgentHookProviderTable::statusLineEvent;
}

bool AgentHookProjection::produces(AgentHookProvider provider, AgentHookEventKind kind)
{
    return AgentHookProviderTable::produces(provider, kind);
}

bool AgentHookProjection::validID(std::string_view id)
{
    constexpr std::size_t longest = 128;
    // Spelled out as ASCII ranges, so the result does not depend on the locale. Leaving out '|'
    // matters to the queue's consumer, which joins ids with it to find repeats.
    const auto allowed = [](char byte) {
        return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
               byte == '-' || byte == '.' || byte == ':' || byte == '_';
    };
    return !id.empty() && id.size() <= longest && std::all_of(id.begin(), id.end(), allowed);
}

// Accepts what validID accepts, and for providers with the qwenPromptID rule also the longer form
// described below.
bool AgentHookProjection::validTurnID(std::string_view id, AgentHookProvider provider)
{
    if (validID(id))
        return true;
    if (AgentHookProviderTable::rowOf(provider).turn != AgentHookProviderTable::Turn::qwenPromptID ||
        id.size() > 128)
        return false;
    // Qwen Code's prompt ids: "<UUID>########<number>". A second separator leaves '#' in the
    // number, so splitting at the first one is enough.
    constexpr std::string_view separator = "########";
    // With nine '#' in a row, the number would begin with '#' and fail the digit check. The
    // shortest id of this form has 36 + 8 + 1 = 45 characters.
    const auto at = id.find(separator);
    if (at == std::string_view::npos)
        return false;
    const auto prompt = id.substr(0, at);
    const auto number = id.substr(at + separator.size());
    return prompt.size() == 36 && Uuid::isValid(prompt) && !number.empty() &&
           std::all_of(number.begin(), number.end(), [](char byte) { return byte >= '0' && byte <= '9'; });
}

} // namespace ferrolune
