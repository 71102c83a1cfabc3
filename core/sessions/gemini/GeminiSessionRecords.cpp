/*
 * Decodes chat file bytes into session metadata without keeping state between calls. chat parses
 * the content as one document and lets decode errors out. log goes line by line, passes over what
 * does not parse, and carries the latest full metadata forward with later summaries laid over it.
 */
#include "core/sessions/gemini/GeminiSessionRecords.h"

#include <cstring>
#include <string_view>

namespace ferrolune {

namespace {

using Metadata = GeminiSessionRecords::Metadata;

struct GeminiUpdate
{
    std::optional<Metadata> metadata;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("$set", self.metadata);
    }
};

template <typename T> std::optional<T> decodeValue(const Json& value)
{
    try {
        return decodeJson<T>(value);
    } catch (const JsonDecodeError&) {
        return std::nullopt;
    }
}

// Only a line naming a session or an update can change the metadata; keys written with
// escapes are the one way to name them without these bytes.
bool mayDescribeSession(const QByteArray& line)
{
    const auto holds = [&](std::string_view needle) {
        return ::memmem(line.constData(), static_cast<size_t>(line.size()), needle.data(), needle.size()) !=
               nullptr;
    };
    return holds("sessionId") || holds("$set") ||
           std::memchr(line.constData(), '\\', static_cast<size_t>(line.size()));
}

} // namespace

GeminiSessionRecords::Metadata GeminiSessionRecords::chat(const QByteArray& content)
{
    return decodeJson<Metadata>(parseJson(content));
}

std::optional<GeminiSessionRecords::Metadata> GeminiSessionRecords::log(const QByteArray& content)
{
    std::optional<Metadata> metadata;
    for (const QByteArray& line : content.split('\n')) {
        if (line.isEmpty() || !mayDescribeSession(line))
            continue;
        Json value;
        try {
            value = parseJson(line);
        } catch (const JsonDecodeError&) {
            continue;
        }
        // A full line replaces everything before it, including a summary set by an earlier update.
        if (const auto found = decodeValue<Metadata>(value);
            found && found->sessionId && found->projectHash) {
            metadata = found;
            continue;
        }
        // An update ahead of the first full line has nothing to change and is dropped; of the
        // others only the summary is taken.
        if (const auto update = decodeValue<GeminiUpdate>(value);
            update && update->metadata && update->metadata->summary && metadata)
            metadata->summary = update->metadata->summary;
    }
    return metadata;
}

} // namespace ferrolune
