/*
 * Loads and saves the archive under one set of rules. load() refuses a linked path, takes the
 * bytes from the bounded read and hands them to decode(), which parses them and asks isValid().
 * save() asks isValid() first, then sends its own encoded bytes through decode() as well, so the
 * durable writer gets only what has just passed the size, parse and validity checks.
 */
#include "core/sessions/workbuddy/LocalAgentArchive.h"

#include "core/sessions/common/NativePath.h"
#include "core/sessions/common/PosixFile.h"
#include "core/sessions/workbuddy/LocalAgentArchiveFile.h"
#include "core/sessions/workbuddy/WorkBuddyReadError.h"
#include "core/sessions/workbuddy/WorkBuddyRows.h"
#include "core/storage/ArchiveWriteError.h"
#include "core/storage/DurableArchiveWriter.h"

#include <QSet>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

using Case = WorkBuddyReadError::Case;

bool plausible(Instant instant, Instant now)
{
    return std::isfinite(instant) && instant > instantFromUnix(0) && instant <= now + 300;
}

// A single session with, say, a message, a step or the demo flag makes isValid() refuse the whole
// archive, not just that session.
bool fromReader(const AgentSession& session, Instant now)
{
    return session.provider == AgentProvider::workBuddy &&
           session.id.startsWith(WorkBuddyRows::sessionIDPrefix) && session.phase == SessionPhase::unknown &&
           !session.nextStep && plausible(session.updatedAt, now) && session.messages.isEmpty() &&
           session.summary.isEmpty() && session.steps.isEmpty() && session.artifacts.isEmpty() &&
           !session.isDemo;
}

} // namespace

bool LocalAgentArchive::isValid(Instant now) const
{
    if (version != 1 || sessions.size() > maximumSessions)
        return false;
    // The two fields depend on each other: a read time must be plausible, and without one there
    // may be no sessions.
    if (lastReadAt ? !plausible(*lastReadAt, now) : !sessions.isEmpty())
        return false;
    QSet<QString> ids;
    for (const AgentSession& session : sessions) {
        if (ids.contains(session.id))
            return false;
        ids.insert(session.id);
    }
    for (const AgentSession& session : sessions) {
        if (!fromReader(session, now))
            return false;
    }
    return true;
}

std::optional<LocalAgentArchive> LocalAgentArchive::decode(const QByteArray& bytes, Instant now)
{
    // The size is checked before parsing, so oversized input costs no document.
    if (bytes.size() > maximumFileSize)
        return std::nullopt;
    try {
        auto archive = decodeJson<LocalAgentArchive>(parseJson(bytes));
        if (archive.isValid(now))
            return archive;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

LocalAgentArchive LocalAgentArchive::load(const QString& path)
{
    struct stat status
    {};
    // lstat looks at the entry itself. A link whose target is gone is therefore no ENOENT and no
    // empty archive, but is refused below as a link.
    if (::lstat(nativePath(path).constData(), &status) != 0) {
        if (errno == ENOENT)
            return {};
        throw std::system_error(errno, std::generic_category(), "local-agent-connections.json");
    }
    if (S_ISLNK(status.st_mode) || PosixFile::passesThroughLink(path))
        throw WorkBuddyReadError(Case::invalidArchive);
    const auto bytes = LocalAgentArchiveFile::read(path, maximumFileSize);
    if (!bytes)
        throw WorkBuddyReadError(Case::invalidArchive);
    auto archive = decode(*bytes, currentInstant());
    if (!archive)
        throw WorkBuddyReadError(Case::invalidArchive);
    return *archive;
}

void LocalAgentArchive::save(const QString& path) const
{
    // One `now` serves both checks, so a clock that moves in between cannot make the second
    // disagree with the first.
    const Instant now = currentInstant();
    if (!isValid(now))
        throw WorkBuddyReadError(Case::invalidMetadata);
    struct stat status
    {};
    // A failed lstat counts as not linked, which lets the first save through when there is no file
    // yet.
    const bool linked = ::lstat(nativePath(path).constData(), &status) == 0 && S_ISLNK(status.st_mode);
    if (linked || PosixFile::passesThroughLink(path))
        throw WorkBuddyReadError(Case::invalidArchive);
    const std::string text = dumpJson(encodeJson(*this));
    const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
    // Titles are free text: a valid archive can still encode past what load accepts.
    if (!decode(bytes, now))
        throw WorkBuddyReadError(Case::invalidMetadata);
    try {
        DurableArchiveWriter::write(bytes, path);
    } catch (const ArchiveWriteError& error) {
        // A link, a file that is not ours alone: the archive's own refusal of a linked path.
        if (error.reason() == ArchiveWriteError::Case::unsafePath)
            throw WorkBuddyReadError(Case::invalidArchive);
        throw;
    }
}

} // namespace ferrolune
