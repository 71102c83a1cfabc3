#pragma once

#include "core/json/JsonLineScanner.h"
#include "core/sessions/common/LocalSessionReader.h"

#include <QString>
#include <utility>

namespace ferrolune {

// Gemini CLI chat files under tmp/<project hash>/chats/ of each data root.
class GeminiSessionReader final : public LocalSessionReader
{
public:
    using LocalSessionReader::LocalSessionReader;

    LocalDirectorySnapshot read(const AgentProvider& provider, Instant now) const override;

private:
    // The session a chat file describes, keyed by its session id in lower case.
    static std::pair<QString, AgentSession> geminiEntry(const QString& file, Instant now,
                                                        JsonLineScanner& scanner);
};

} // namespace ferrolune
