#pragma once

#include "core/json/JsonLineScanner.h"
#include "core/sessions/common/FileMemo.h"
#include "core/sessions/common/LocalDirectory.h"
#include "core/sessions/common/LocalSessionReader.h"
#include "core/sessions/gemini/GeminiChatFile.h"

#include <QString>
#include <optional>
#include <utility>

namespace ferrolune {

// Gemini CLI chat files under tmp/<project hash>/chats/ of each data root.
class GeminiSessionReader final : public LocalSessionReader
{
public:
    using LocalSessionReader::LocalSessionReader;

    LocalDirectorySnapshot read(const AgentProvider& provider, Instant now) const override;

private:
    // What one read works with: the memo it leased and its scanner.
    struct Step
    {
        FileMemo<GeminiChatFile>& memo;
        JsonLineScanner scanner;
    };

    // The session a chat file describes, keyed by its session id in lower case; nothing for a
    // subagent's record. An unchanged file is looked at through its folder, not opened.
    static std::optional<std::pair<QString, AgentSession>>
    geminiEntry(const LocalDirectory& chats, const LocalDirectory::Entry& entry, Instant now, Step& step);

    // The facts of each chat file a read examined, kept while the file stays the same.
    mutable FileMemoShelf<GeminiChatFile> m_files{500};
};

} // namespace ferrolune
