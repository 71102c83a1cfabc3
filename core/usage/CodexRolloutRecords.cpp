#include "core/usage/CodexRolloutRecords.h"

#include "core/json/InternetDateTime.h"
#include "hooksupport/Uuid.h"

#include <cmath>

namespace ferrolune {

namespace {

// The fields asked of every line; a counts object is followed by its three numbers.
enum Field : std::size_t
{
    timestamp,
    type,
    payload,
    payloadType,
    responseId,
    usage,
    usageInput,
    usageOutput,
    usageCached,
    thread,
    threadInput,
    threadOutput,
    threadCached,
    info,
    total,
    totalInput,
    totalOutput,
    totalCached,
    totalTokens,
    last,
    lastInput,
    lastOutput,
    lastCached,
    sessionId,
    forkedFrom,
    sessionTimestamp,
};

std::vector<JsonFieldPath> fieldPaths()
{
    const auto countsAt = [](JsonFieldPath path, std::vector<JsonFieldPath>& into) {
        into.push_back(path);
        for (const char* name : {"input_tokens", "output_tokens", "cached_input_tokens"}) {
            JsonFieldPath member = path;
            member.emplace_back(name);
            into.push_back(std::move(member));
        }
    };
    std::vector<JsonFieldPath> paths{
        {"timestamp"}, {"type"}, {"payload"}, {"payload", "type"}, {"payload", "response_id"}};
    countsAt({"payload", "usage"}, paths);
    countsAt({"payload", "thread_token_usage"}, paths);
    paths.push_back({"payload", "info"});
    countsAt({"payload", "info", "total_token_usage"}, paths);
    paths.push_back({"payload", "info", "total_token_usage", "total_tokens"});
    countsAt({"payload", "info", "last_token_usage"}, paths);
    paths.push_back({"payload", "id"});
    paths.push_back({"payload", "forked_from_id"});
    paths.push_back({"payload", "timestamp"});
    return paths;
}

} // namespace

CodexRolloutRecords::CodexRolloutRecords() : m_scanner(fieldPaths()) {}

std::optional<Instant> CodexRolloutRecords::date(std::string_view text)
{
    return InternetDateTime::parse(text);
}

void CodexRolloutRecords::readIdentity(std::string_view firstLine, TokenFileState& state)
{
    if (m_scanner.scan(firstLine) != JsonKind::object || m_scanner.string(type) != "session_meta" ||
        m_scanner.kind(payload) != JsonKind::object) {
        state.damaged = true;
        return;
    }
    const std::optional<std::string_view> id = m_scanner.string(sessionId);
    if (!id || !Uuid::parse(*id)) {
        state.damaged = true;
        return;
    }
    state.thread = tokenHistoryDigest(*id);
    state.identityVerified = true;
    if (const std::optional<std::string_view> parent = m_scanner.string(forkedFrom))
        state.parent = tokenHistoryDigest(*parent);
    if (const std::optional<std::string_view> created = m_scanner.string(sessionTimestamp))
        state.created = date(*created);
}

namespace {

// The string value of the first `"name":"` after `from`, when it ends within the text.
std::optional<std::string_view> stringAfter(std::string_view text, std::size_t from, std::string_view name)
{
    const std::string key = "\"" + std::string(name) + "\":\"";
    const std::size_t at = text.find(key, from);
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::size_t begin = at + key.size();
    const std::size_t end = text.find('"', begin);
    if (end == std::string_view::npos || text.substr(begin, end - begin).find('\\') != std::string_view::npos)
        return std::nullopt;
    return text.substr(begin, end - begin);
}

} // namespace

void CodexRolloutRecords::readIdentityPrefix(std::string_view prefix, TokenFileState& state)
{
    const std::size_t payloadAt = prefix.find("\"payload\":{");
    if (!prefix.starts_with('{') || prefix.find("\"type\":\"session_meta\"") == std::string_view::npos ||
        payloadAt == std::string_view::npos) {
        state.damaged = true;
        return;
    }
    const std::optional<std::string_view> id = stringAfter(prefix, payloadAt, "id");
    if (!id || !Uuid::parse(*id)) {
        state.damaged = true;
        return;
    }
    state.thread = tokenHistoryDigest(*id);
    state.identityVerified = true;
    if (const std::optional<std::string_view> parent = stringAfter(prefix, payloadAt, "forked_from_id"))
        state.parent = tokenHistoryDigest(*parent);
    if (const std::optional<std::string_view> created = stringAfter(prefix, payloadAt, "timestamp"))
        state.created = date(*created);
}

std::int64_t CodexRolloutRecords::count(std::size_t field) const
{
    if (const std::int64_t whole = m_scanner.integerOr(field, -1); whole >= 0)
        return whole <= TokenCounts::maximum ? whole : -1;
    if (m_scanner.kind(field) != JsonKind::number)
        return -1;
    const std::optional<double> value = m_scanner.number(field);
    // Whole numbers only, 5.0 included; every whole number up to 10^13 is exact in a double.
    if (!value || !std::isfinite(*value) || *value < 0 ||
        *value > static_cast<double>(TokenCounts::maximum) || std::trunc(*value) != *value)
        return -1;
    return static_cast<std::int64_t>(*value);
}

bool CodexRolloutRecords::counts(std::size_t object, TokenCounts& into) const
{
    if (m_scanner.kind(object) != JsonKind::object)
        return false;
    const std::int64_t input = count(object + 1);
    const std::int64_t output = count(object + 2);
    const std::int64_t cached = m_scanner.contains(object + 3) ? count(object + 3) : 0;
    if (input < 0 || output < 0 || cached < 0 || cached > input)
        return false;
    into = TokenCounts{input, output, cached};
    return true;
}

std::optional<TokenEvent> CodexRolloutRecords::parse(std::string_view line, std::int64_t offset,
                                                     bool& damaged, std::size_t readable)
{
    std::optional<TokenEvent> event(std::in_place);
    if (!read(line, offset, readable, *event, damaged))
        event.reset();
    return event;
}

bool CodexRolloutRecords::read(std::string_view line, std::int64_t offset, std::size_t readable,
                               TokenEvent& into, bool& damaged)
{
    const auto refuse = [&damaged] {
        damaged = true;
        return false;
    };
    if (m_scanner.scan(line, readable) != JsonKind::object)
        return refuse();
    const std::optional<std::string_view> stamp = m_scanner.string(timestamp);
    const std::optional<Instant> when = stamp ? date(*stamp) : std::nullopt;
    if (!when || m_scanner.kind(payload) != JsonKind::object)
        return refuse();
    into.offset = offset;
    into.date = *when;

    const std::optional<std::string_view> kind = m_scanner.string(type);
    if (kind == "token_usage_record") {
        const std::optional<std::string_view> response = m_scanner.string(responseId);
        if (!response || response->empty() || response->size() > 511 || !counts(usage, into.counts) ||
            !counts(thread, into.cumulative))
            return refuse();
        into.setResponse(TokenResponse::of(*response));
        return true;
    }
    if (kind != "event_msg" || m_scanner.string(payloadType) != "token_count")
        return false;
    const std::optional<JsonKind> infoKind = m_scanner.kind(info);
    if (!infoKind || *infoKind == JsonKind::null)
        return false;
    if (*infoKind != JsonKind::object || !counts(total, into.cumulative))
        return refuse();
    if (m_scanner.contains(totalTokens)) {
        const std::int64_t stated = count(totalTokens);
        if (stated >= 0 && stated != into.cumulative.input + into.cumulative.output)
            return false;
    }
    into.counts = into.cumulative;
    TokenCounts lastUsage;
    into.setLast(counts(last, lastUsage) ? std::optional(lastUsage) : std::nullopt);
    return true;
}

} // namespace ferrolune
