#pragma once

#include "core/json/JsonLineScanner.h"
#include "core/model/AgentProvider.h"
#include "core/model/AgentSession.h"
#include "core/sessions/common/SessionLogTitle.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace ferrolune {

// What a session log's own lines say about its session; nothing in it depends on the time of
// the read, so it may be kept while the file stays the same.
struct JsonlLogFacts
{
    std::optional<QString> workingDirectory;
    // What the lines of the log's own session say of its title.
    SessionLogTitle titles;
    // The log may be a Qwen Code managed session, whose title is projected at every read.
    bool managed = false;
    // A line that is not blank did not decode: what it held is unknown.
    bool unreadLines = false;
    // The session as far as the log alone decides it: all but its update time (and a managed
    // session's title). Absent without a working directory.
    std::optional<AgentSession> session;

    // The facts of `content`, the (sampled) bytes of the log `stem`.jsonl. `scanner` is one
    // made by lineScanner(), reused across logs.
    static JsonlLogFacts parse(JsonLineScanner& scanner, const QByteArray& content, const QString& stem,
                               const AgentProvider& provider);
    static JsonLineScanner lineScanner();
};

} // namespace ferrolune
