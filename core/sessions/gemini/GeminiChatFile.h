#pragma once

#include "core/json/JsonLineScanner.h"

#include <QString>
#include <optional>
#include <string_view>

namespace ferrolune {

// The session metadata of one Gemini CLI chat file, as written: not yet checked, and
// independent of the time of a read.
struct GeminiChatFile
{
    std::optional<QString> sessionId;
    std::optional<QString> projectHash;
    std::optional<QString> summary;
    std::optional<QString> kind;

    // The scanner both decoders expect.
    static JsonLineScanner scanner();
    // A JSON chat file: one document. A text parseJson refuses, or a key of the wrong type,
    // throws LocalDirectoryError(invalidSessionMetadata).
    static GeminiChatFile decodeDocument(std::string_view content, JsonLineScanner& scanner);
    // A JSONL chat log: its last line naming a session, with the summaries of later "$set"
    // lines applied. Lines that do not decode are passed over without a cost beyond the scan.
    static std::optional<GeminiChatFile> decodeLog(std::string_view content, JsonLineScanner& scanner);
    // Whether a line of a JSONL chat log decodes as a record at all: a log without one is
    // malformed, not of a layout this build does not know.
    static bool holdsRecords(std::string_view content, JsonLineScanner& scanner);
};

} // namespace ferrolune
