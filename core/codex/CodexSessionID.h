#pragma once

#include <QString>
#include <optional>

namespace ferrolune {

// The store's id of a live Codex session: "codex-live:" followed by the thread's UUID text.
class CodexSessionID final
{
public:
    CodexSessionID() = delete;

    static inline const QString sessionPrefix = QStringLiteral("codex-live:");

    // The thread id written after the prefix, exactly as written (letter case kept), when it
    // is a UUID in its standard text form; nothing otherwise.
    static std::optional<QString> threadID(const QString& sessionID);
};

} // namespace ferrolune
