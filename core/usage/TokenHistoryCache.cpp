#include "core/usage/TokenHistoryCache.h"

#include "core/json/JsonAccept.h"

#include <charconv>
#include <cmath>

namespace ferrolune {

namespace {

using Refusal = TokenHistoryCache::Refusal;

// Thrown inside the decoder only.
struct Undecodable
{};
struct Refused
{};

void appendString(std::string& out, const std::string& text)
{
    for (const char c : text) {
        if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) {
            out += Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
            return;
        }
    }
    out += '"';
    out += text;
    out += '"';
}

template <typename Number> void appendNumber(std::string& out, Number value)
{
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, error == std::errc() ? end : buffer);
}

void appendCounts(std::string& out, const char* key, const TokenCounts& counts)
{
    out += key;
    out += "{\"input\":";
    appendNumber(out, counts.input);
    out += ",\"output\":";
    appendNumber(out, counts.output);
    out += ",\"cached\":";
    appendNumber(out, counts.cached);
    out += '}';
}

void appendEvent(std::string& out, const TokenEvent& event)
{
    out += "{\"offset\":";
    appendNumber(out, event.offset);
    out += ",\"date\":";
    appendNumber(out, event.date);
    if (event.response) {
        out += ",\"response\":";
        appendString(out, *event.response);
    }
    appendCounts(out, ",\"counts\":", event.counts);
    appendCounts(out, ",\"cumulative\":", event.cumulative);
    if (event.last)
        appendCounts(out, ",\"last\":", *event.last);
    out += '}';
}

void appendState(std::string& out, const TokenFileState& state)
{
    out += "{\"inode\":";
    appendNumber(out, state.inode);
    out += ",\"device\":";
    appendNumber(out, state.device);
    out += ",\"end\":";
    appendNumber(out, state.end);
    out += ",\"backfill\":";
    appendNumber(out, state.backfill);
    out += ",\"mtime\":";
    appendNumber(out, state.mtime);
    out += ",\"anchor\":";
    appendString(out, state.anchor);
    out += state.complete ? ",\"complete\":true" : ",\"complete\":false";
    out += state.damaged ? ",\"damaged\":true" : ",\"damaged\":false";
    out += ",\"thread\":";
    appendString(out, state.thread);
    if (state.parent) {
        out += ",\"parent\":";
        appendString(out, *state.parent);
    }
    if (state.created) {
        out += ",\"created\":";
        appendNumber(out, *state.created);
    }
    out += state.identityVerified ? ",\"identityVerified\":true" : ",\"identityVerified\":false";
    out += ",\"events\":[";
    for (std::size_t index = 0; index < state.events.size(); ++index) {
        if (index > 0)
            out += ',';
        appendEvent(out, state.events[index]);
    }
    out += "]}";
}

const Json& member(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end())
        throw Undecodable();
    return *found;
}

const Json* optionalMember(const Json& object, const char* key)
{
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

std::int64_t integer(const Json& value)
{
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<std::int64_t>();
    if (value.is_number_unsigned() && value.get<std::uint64_t>() <= INT64_MAX)
        return static_cast<std::int64_t>(value.get<std::uint64_t>());
    throw Undecodable();
}

std::uint64_t unsignedInteger(const Json& value)
{
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>();
    throw Undecodable();
}

double number(const Json& value)
{
    if (!value.is_number())
        throw Undecodable();
    return value.get<double>();
}

bool boolean(const Json& value)
{
    if (!value.is_boolean())
        throw Undecodable();
    return value.get<bool>();
}

std::string string(const Json& value)
{
    if (!value.is_string())
        throw Undecodable();
    return value.get<std::string>();
}

TokenCounts counts(const Json& value)
{
    if (!value.is_object())
        throw Undecodable();
    const TokenCounts result{integer(member(value, "input")), integer(member(value, "output")),
                             integer(member(value, "cached"))};
    if (!result.isValid())
        throw Refused();
    return result;
}

TokenEvent event(const Json& value, std::int64_t end)
{
    if (!value.is_object())
        throw Undecodable();
    TokenEvent result;
    result.offset = integer(member(value, "offset"));
    result.date = number(member(value, "date"));
    if (const Json* response = optionalMember(value, "response"))
        result.response = string(*response);
    result.counts = counts(member(value, "counts"));
    result.cumulative = counts(member(value, "cumulative"));
    if (const Json* last = optionalMember(value, "last"))
        result.last = counts(*last);
    if (result.offset < 0 || result.offset > end || !std::isfinite(result.date))
        throw Refused();
    return result;
}

TokenFileState state(const Json& value)
{
    if (!value.is_object())
        throw Undecodable();
    TokenFileState result;
    result.inode = unsignedInteger(member(value, "inode"));
    result.device = integer(member(value, "device"));
    result.end = integer(member(value, "end"));
    result.backfill = integer(member(value, "backfill"));
    result.mtime = number(member(value, "mtime"));
    result.anchor = string(member(value, "anchor"));
    result.complete = boolean(member(value, "complete"));
    result.damaged = boolean(member(value, "damaged"));
    result.thread = string(member(value, "thread"));
    if (const Json* parent = optionalMember(value, "parent"))
        result.parent = string(*parent);
    if (const Json* created = optionalMember(value, "created"))
        result.created = number(*created);
    result.identityVerified = boolean(member(value, "identityVerified"));
    const Json& events = member(value, "events");
    if (!events.is_array())
        throw Undecodable();
    if (result.end < 0 || result.backfill < 0 || result.backfill > result.end)
        throw Refused();
    result.events.reserve(events.size());
    for (const Json& item : events)
        result.events.push_back(event(item, result.end));
    return result;
}

} // namespace

std::string TokenHistoryCache::encode(const std::string& root, const TokenFileStates& files)
{
    std::string out = "{\"version\":1,\"root\":";
    appendString(out, root);
    out += ",\"files\":{";
    bool first = true;
    for (const auto& [key, fileState] : files) {
        if (!first)
            out += ',';
        first = false;
        appendString(out, key);
        out += ':';
        appendState(out, fileState);
    }
    out += "}}";
    return out;
}

std::variant<TokenFileStates, Refusal> TokenHistoryCache::decode(std::string_view text,
                                                                 const std::string& root)
{
    const std::optional<Json> document = tryParseJson(text);
    if (!document || !document->is_object())
        return Refusal::undecodable;
    try {
        const Json& version = member(*document, "version");
        const std::string home = string(member(*document, "root"));
        const Json& files = member(*document, "files");
        if (!version.is_number_integer() || !files.is_object())
            return Refusal::undecodable;
        if (version.get<std::int64_t>() != 1 || home != root || files.size() > maximumFiles)
            return Refusal::refused;
        std::size_t events = 0;
        for (const auto& item : files.items()) {
            const Json* list = item.value().is_object() ? optionalMember(item.value(), "events") : nullptr;
            events += list && list->is_array() ? list->size() : 0;
        }
        if (events > maximumEvents)
            return Refusal::refused;
        TokenFileStates result;
        for (const auto& item : files.items())
            result.emplace(item.key(), state(item.value()));
        return result;
    } catch (const Undecodable&) {
        return Refusal::undecodable;
    } catch (const Refused&) {
        return Refusal::refused;
    }
}

} // namespace ferrolune
