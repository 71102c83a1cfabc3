/*
 * Follows one log by byte offset: each read checks that the path still names the file first
 * opened, decides between continuing and starting over, and hands complete lines to the reducer.
 * The offset, remainder and anchor belong together: the remainder is the unfinished line that ends
 * at the offset, and the anchor repeats up to 64 bytes before it. When continuity is lost, the
 * reducer is invalidated before any newer line reaches it.
 */
#include "core/codex/activity/CodexWatchedLog.h"

#include "core/codex/CodexSessionID.h"
#include "hooksupport/PosixIO.h"

#include <QFile>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

namespace ferrolune {

CodexWatchedLog::CodexWatchedLog(QString sessionID, QString path, FileDescriptor identity)
    : m_sessionID(std::move(sessionID)), m_path(std::move(path)), m_identity(std::move(identity))
{}

bool CodexWatchedLog::readAnchor(int file, std::string& bytes) const
{
    // The anchor ends at the offset: with an offset of 1,000 and 64 anchor bytes, this reads bytes
    // 936 to 999.
    const std::size_t length = m_anchor.size();
    bytes.resize(length);
    const ssize_t count = PosixIO::readAt(file, bytes.data(), length, static_cast<off_t>(m_offset - length));
    return count == static_cast<ssize_t>(length);
}

void CodexWatchedLog::readNew(bool initial, bool allowed)
{
    if (!allowed) {
        reducer.invalidate();
        return;
    }
    // O_NONBLOCK keeps the open from hanging on a FIFO, which S_ISREG then rejects.
    const FileDescriptor file(
        ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status
    {};
    struct stat watched
    {};
    if (!file.valid() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        ::fstat(m_identity.get(), &watched) != 0 || watched.st_dev != status.st_dev ||
        watched.st_ino != status.st_ino) {
        reducer.invalidate();
        return;
    }
    const std::uint64_t size = status.st_size < 0 ? 0 : static_cast<std::uint64_t>(status.st_size);

    bool reset = initial;
    // A file that has not shrunk may still have been rewritten, so the bytes before the offset are
    // compared again.
    if (!m_anchor.empty() && size >= m_offset) {
        std::string bytes;
        if (!readAnchor(file.get(), bytes) || bytes != m_anchor) {
            hint.pending = hint.pending || !initial;
            reset = true;
        }
    }
    if (!reset) {
        if (size != m_offset)
            hint.pending = true;
        reset = size < m_offset || size - m_offset > window;
    }
    if (reset) {
        reducer.invalidate();
        m_remainder.clear();
        // A log of 300,000 bytes restarts at 37,856, probably inside a line, which is why the
        // first line is then skipped.
        m_offset = size > window ? size - window : 0;
    }
    const std::uint64_t start = m_offset;
    const bool skipFirstLine = start != 0 && (initial || (m_remainder.empty() && size - start == window));
    const std::uint64_t count = std::min(size - start, window);
    if (count == 0)
        return;

    // The unfinished line goes in front of the new bytes, so a line split across two reads is
    // joined again.
    std::string data = std::move(m_remainder);
    m_remainder.clear();
    const std::size_t kept = data.size();
    data.resize(kept + count);
    const ssize_t read = PosixIO::readAt(file.get(), data.data() + kept, count, static_cast<off_t>(m_offset));
    if (read < 1) {
        data.resize(kept);
        m_remainder = std::move(data);
        reducer.invalidate();
        return;
    }
    data.resize(kept + static_cast<std::size_t>(read));
    m_offset += static_cast<std::uint64_t>(read);
    std::string anchor(std::min<std::uint64_t>(m_offset, anchorBytes), '\0');
    if (PosixIO::readAt(file.get(), anchor.data(), anchor.size(),
                        static_cast<off_t>(m_offset - anchor.size())) == static_cast<ssize_t>(anchor.size()))
        m_anchor = std::move(anchor);

    std::string_view rest(data);
    if (skipFirstLine) {
        if (const std::size_t newline = rest.find('\n'); newline != std::string_view::npos)
            rest.remove_prefix(newline + 1);
    }
    const auto expectedThread = CodexSessionID::threadID(m_sessionID);
    if (!expectedThread)
        return;
    for (std::size_t newline = rest.find('\n'); newline != std::string_view::npos;
         newline = rest.find('\n')) {
        reducer.consume(rest.substr(0, newline), *expectedThread);
        rest.remove_prefix(newline + 1);
    }
    // Dropping an unfinished line this long keeps the remainder smaller than one window.
    if (rest.size() >= window) {
        reducer.invalidate();
        return;
    }
    m_remainder.assign(rest);
}

} // namespace ferrolune
