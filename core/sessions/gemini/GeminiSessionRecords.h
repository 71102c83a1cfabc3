#pragma once

#include "core/json/JsonRecord.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace ferrolune {

// What is read of Gemini CLI's chat files: the session a whole JSON chat or a JSONL log names.
// Pure decoding of bytes already read.
class GeminiSessionRecords final
{
public:
    GeminiSessionRecords() = delete;

    struct Metadata
    {
        std::optional<QString> sessionId;
        std::optional<QString> projectHash;
        std::optional<QString> summary;
        std::optional<QString> kind;

        template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
        {
            field("sessionId", self.sessionId);
            field("projectHash", self.projectHash);
            field("summary", self.summary);
            field("kind", self.kind);
        }
    };

    // The metadata of a JSON chat file. Throws JsonDecodeError.
    static Metadata chat(const QByteArray& content);
    // The last complete metadata line of a JSONL log (one with a session id and a project
    // hash), with the summaries of later updates applied; nothing when no line names one.
    static std::optional<Metadata> log(const QByteArray& content);
};

} // namespace ferrolune
