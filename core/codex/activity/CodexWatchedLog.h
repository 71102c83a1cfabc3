#pragma once

#include "core/codex/activity/CodexActivityHintGate.h"
#include "core/codex/activity/CodexActivityReducer.h"
#include "hooksupport/FileDescriptor.h"

#include <QString>
#include <cstdint>
#include <string>

namespace ferrolune {

// One Codex session log being followed: where reading stopped, the partial line after it, and
// the bytes before it that tell an append from a rewrite. Only the last 262,144 bytes of a log
// are ever read.
class CodexWatchedLog final
{
public:
    static constexpr std::uint64_t window = 0x40000;
    static constexpr std::size_t anchorBytes = 64;

    // `identity` is the descriptor opened when watching began (O_PATH), kept to notice that the
    // path names another file.
    CodexWatchedLog(QString sessionID, QString path, FileDescriptor identity);

    // Reads what was appended since the last read and feeds its complete lines to the reducer.
    // `allowed` is the admission check of the path, made again before each read.
    void readNew(bool initial, bool allowed);

    const QString& sessionID() const { return m_sessionID; }
    const QString& path() const { return m_path; }
    int identity() const { return m_identity.get(); }
    std::uint64_t offset() const { return m_offset; }
    const std::string& remainder() const { return m_remainder; }

    CodexActivityReducer reducer;
    CodexActivityHintGate hint;

private:
    bool readAnchor(int file, std::string& bytes) const;

    QString m_sessionID;
    QString m_path;
    FileDescriptor m_identity;
    std::uint64_t m_offset = 0;
    std::string m_remainder;
    std::string m_anchor;
};

} // namespace ferrolune
