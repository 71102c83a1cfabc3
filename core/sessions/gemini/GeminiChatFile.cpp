#include "core/sessions/gemini/GeminiChatFile.h"

#include "core/json/Utf8Text.h"
#include "core/sessions/common/LocalDirectoryError.h"

#include <array>

namespace ferrolune {

namespace {

// The metadata's keys, at the root (from index 0) and inside "$set" (from index 5).
constexpr std::array<const char*, 4> metadataKeys{"sessionId", "projectHash", "summary", "kind"};
constexpr std::size_t rootMetadata = 0;
constexpr std::size_t setField = 4;
constexpr std::size_t setMetadata = 5;

// The metadata of the object at `first`, or nothing when a key has the wrong type (null reads
// as absent).
std::optional<GeminiChatFile> metadataAt(const JsonLineScanner& scanner, std::size_t first)
{
    std::array<std::optional<QString>, metadataKeys.size()> values;
    for (std::size_t key = 0; key < metadataKeys.size(); ++key) {
        const auto kind = scanner.kind(first + key);
        if (!kind || *kind == JsonKind::null)
            continue;
        const auto text = scanner.string(first + key);
        if (!text)
            return std::nullopt;
        values[key] = decodeUtf8(*text);
    }
    return GeminiChatFile{values[0], values[1], values[2], values[3]};
}

// Only a line naming a session or an update can change the metadata; keys written with
// escapes are the one way to name them without these bytes.
bool mayDescribeSession(std::string_view line)
{
    return line.find("sessionId") != std::string_view::npos || line.find("$set") != std::string_view::npos ||
           line.find('\\') != std::string_view::npos;
}

// Hands each non-empty line of `content` to `take` until it returns false.
template <typename Take> void eachLine(std::string_view content, Take take)
{
    while (!content.empty()) {
        const std::size_t end = content.find('\n');
        const std::string_view line = content.substr(0, end);
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
        if (!line.empty() && !take(line))
            return;
    }
}

} // namespace

JsonLineScanner GeminiChatFile::scanner()
{
    std::vector<JsonFieldPath> fields;
    for (const char* key : metadataKeys)
        fields.push_back({key});
    fields.push_back({"$set"});
    for (const char* key : metadataKeys)
        fields.push_back({"$set", key});
    return JsonLineScanner(std::move(fields));
}

GeminiChatFile GeminiChatFile::decodeDocument(std::string_view content, JsonLineScanner& scanner)
{
    std::optional<GeminiChatFile> metadata;
    if (scanner.scan(content) == JsonKind::object)
        metadata = metadataAt(scanner, rootMetadata);
    if (!metadata)
        throw LocalDirectoryError(LocalDirectoryError::Case::invalidSessionMetadata);
    return *metadata;
}

std::optional<GeminiChatFile> GeminiChatFile::decodeLog(std::string_view content, JsonLineScanner& scanner)
{
    std::optional<GeminiChatFile> metadata;
    eachLine(content, [&](std::string_view line) {
        if (!mayDescribeSession(line) || scanner.scan(line) != JsonKind::object)
            return true;
        if (auto found = metadataAt(scanner, rootMetadata); found && found->sessionId && found->projectHash) {
            metadata = std::move(found);
            return true;
        }
        if (!metadata || scanner.kind(setField) != JsonKind::object)
            return true;
        if (const auto update = metadataAt(scanner, setMetadata); update && update->summary)
            metadata->summary = update->summary;
        return true;
    });
    return metadata;
}

bool GeminiChatFile::holdsRecords(std::string_view content, JsonLineScanner& scanner)
{
    bool found = false;
    eachLine(content, [&](std::string_view line) {
        found = scanner.scan(line) == JsonKind::object;
        return !found;
    });
    return found;
}

} // namespace ferrolune
