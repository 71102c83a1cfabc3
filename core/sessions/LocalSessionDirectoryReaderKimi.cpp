// The pieces of the Kimi Code reader: name rules, link refusal, the budgeted metadata read and
// the session builders of both layouts.
#include "core/json/JsonRecord.h"
#include "core/sessions/KimiBudgetError.h"
#include "core/sessions/KimiDirectoryWalk.h"
#include "core/sessions/KimiSessionRecords.h"
#include "core/sessions/LocalDirectoryError.h"
#include "core/sessions/LocalSessionDirectoryReader.h"
#include "core/sessions/PosixFile.h"
#include "core/sessions/SessionText.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

using Case = LocalDirectoryError::Case;

// The 8 MiB ceiling applies to the running total that the caller passes through kimiMetadataFile,
// while the 256 KiB limit applies to a single state file.
constexpr qint64 budgetCeiling = 8'388'608;
constexpr qint64 stateLimit = 262'144;

[[noreturn]] void fail(Case reason)
{
    throw LocalDirectoryError(reason);
}

// A missing entry is missing data here; every other errno as the frame maps it.
Case caseOfErrno(int number)
{
    return number == ENOENT || number == ENOTDIR ? Case::missingData : LocalDirectoryError::fromErrno(number);
}

// Upper-case digits are refused, so a bucket name has one accepted spelling of its hex part.
bool isLowerHex(QChar character)
{
    return (character >= u'0' && character <= u'9') || (character >= u'a' && character <= u'f');
}

// Reads from the start until `size` bytes or the end of the file.
QByteArray readUpTo(int descriptor, qint64 size)
{
    // The buffer starts uninitialized; the truncation at the end cuts it to the bytes actually
    // read, so no stray memory reaches the caller.
    QByteArray bytes(size, Qt::Uninitialized);
    qint64 done = 0;
    while (done < size) {
        const ssize_t count = ::read(descriptor, bytes.data() + done, static_cast<size_t>(size - done));
        if (count < 0) {
            // A signal can interrupt the read before any byte arrives; that is no failure, and the
            // same range is requested again.
            if (errno == EINTR)
                continue;
            fail(LocalDirectoryError::classifyErrno(errno));
        }
        if (count == 0)
            break;
        done += count;
    }
    bytes.truncate(done);
    return bytes;
}

template <typename Record> Record decodeRecord(const QByteArray& bytes)
{
    return decodeJsonText<Record>(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

AgentSession kimiSession(const QString& directory, const QString& title, const QString& projectName,
                         Instant updated, const QString& workspace)
{
    AgentSession session;
    session.id = LocalSessionDirectoryReader::identifier(AgentProvider::kimiCode, directory);
    session.title = title;
    session.projectName = projectName;
    session.provider = AgentProvider::kimiCode;
    session.updatedAt = updated;
    return session.withWorkspace(workspace, SessionText::systemHome());
}

} // namespace

// Accepts a name of 1 to 160 ASCII letters, digits, underscores, dots and hyphens. With no slash
// possible it stays a single path component, and the two dot names need their own test because the
// character rule would let them through.
bool LocalSessionDirectoryReader::kimiComponent(const QString& name)
{
    if (name.isEmpty() || name == u"." || name == u".." || SessionText::characterCount(name) > 160)
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar character) {
        return (character >= u'a' && character <= u'z') || (character >= u'A' && character <= u'Z') ||
               (character >= u'0' && character <= u'9') || character == u'_' || character == u'.' ||
               character == u'-';
    });
}

bool LocalSessionDirectoryReader::kimiBucket(const QString& name)
{
    // The shortest form is the prefix (3), one character, an underscore and 12 hex digits, 17 in
    // all, as in wd_a_0123456789ab. The upper bound of 56 leaves at most 40 characters for the
    // middle part. The size test also has to come first to keep the index below in range.
    if (!name.startsWith(u"wd_") || name.size() < 17 || name.size() > 56)
        return false;
    const QStringView digits = QStringView(name).right(12);
    return name.at(name.size() - 13) == u'_' && std::all_of(digits.begin(), digits.end(), isLowerHex) &&
           kimiComponent(name);
}

bool LocalSessionDirectoryReader::kimiWorkspace(const QString& path)
{
    return path.startsWith(u'/') && SessionText::characterCount(path) <= 4095 &&
           !SessionText::holdsControlOrFormat(path);
}

void LocalSessionDirectoryReader::kimiRejectLink(const QString& path)
{
    struct stat status
    {};
    // lstat reports on the link itself; stat would follow it, and the link test below could never
    // match.
    if (::lstat(PosixFile::native(path).constData(), &status) != 0)
        fail(caseOfErrno(errno));
    if (S_ISLNK(status.st_mode) || PosixFile::passesThroughLink(path))
        fail(Case::unsafePath);
}

// A dangling link counts as existing, because lstat does not follow it. Errors other than a
// missing entry are thrown, so a directory that may not be searched is not mistaken for an absent
// file.
bool LocalSessionDirectoryReader::kimiPathExists(const QString& path)
{
    struct stat status
    {};
    if (::lstat(PosixFile::native(path).constData(), &status) == 0)
        return true;
    if (errno == ENOENT || errno == ENOTDIR)
        return false;
    fail(LocalDirectoryError::fromErrno(errno));
}

// Reads one metadata file within its own limit and the shared budget. The running total in bytes
// grows only after a successful read; exceeding the budget throws KimiBudgetError, which callers
// can tell apart from a fault of this one file.
QByteArray LocalSessionDirectoryReader::kimiMetadataFile(const QString& path, qint64 limit, qint64& bytes)
{
    kimiRejectLink(path);
    // O_NOFOLLOW refuses a link put in place of the file after the check above, and O_NONBLOCK
    // keeps the open from waiting for a writer when the path names a FIFO.
    const PosixFile file(
        ::open(PosixFile::native(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (file.get() < 0)
        fail(caseOfErrno(errno));
    struct stat status
    {};
    // The status comes from the open descriptor, so it describes the file that will be read even
    // if the path is renamed meanwhile.
    if (::fstat(file.get(), &status) != 0)
        fail(LocalDirectoryError::fromErrno(errno));
    if (!S_ISREG(status.st_mode))
        fail(Case::unsafePath);
    if (status.st_size < 0 || status.st_size > limit)
        fail(Case::unsupportedFormat);
    // With 8,300,000 bytes already used, a file of 100,000 would reach 8,400,000 and is refused
    // before it is read.
    if (bytes + status.st_size > budgetCeiling)
        throw KimiBudgetError();
    // One byte more than allowed tells a file that grew after the status check.
    const QByteArray content = readUpTo(file.get(), std::min(budgetCeiling + 1 - bytes, limit + 1));
    // The limits are tested again on the bytes really read, since the size reported earlier may be
    // out of date.
    if (content.size() > limit)
        fail(Case::unsupportedFormat);
    if (bytes + content.size() > budgetCeiling)
        throw KimiBudgetError();
    bytes += content.size();
    return content;
}

// Builds a session from a directory whose workspace the caller already knows. The state file is
// optional and supplies only titles and one of the candidate times; a state file that does not
// decode makes the call throw.
AgentSession LocalSessionDirectoryReader::kimi(const QString& directory, const QString& workspace,
                                               Instant now, const std::optional<QByteArray>& stateData)
{
    const QString statePath = directory + u"/state.json"_s;
    std::optional<KimiState> state;
    if (QFileInfo::exists(statePath))
        state = decodeRecord<KimiState>(stateData ? *stateData : readFile(statePath, stateLimit, false));

    std::optional<Instant> updated;
    for (const QString& name : {u"context.jsonl"_s, u"wire.jsonl"_s, u"state.json"_s}) {
        const QString file = directory + u'/' + name;
        // The newest of the files present wins; starting from minus infinity lets the first one
        // found set the value.
        if (QFileInfo::exists(file))
            updated = std::max(updated.value_or(-INFINITY), updatedAt(file, now));
    }
    if (!updated)
        fail(Case::invalidSessionMetadata);

    const QString projectName = SessionText::lastPathComponent(workspace);
    std::optional<QString> title;
    // A custom title goes before the ordinary one, and each must yield a usable label to count.
    if (state) {
        title = label(state->customTitle);
        if (!title)
            title = label(state->title);
    }
    // For the workspace /home/u/app and the directory abcdefghijk this gives "app · abcdefgh".
    const QString fallback =
        projectName + u" · "_s + SessionText::prefixCharacters(SessionText::lastPathComponent(directory), 8);
    return kimiSession(directory, title.value_or(fallback), projectName, *updated, workspace);
}

// Builds a session from its metadata file alone, checking in turn the path, the version, the
// identity, the workspace and the time. The hint is used only if the metadata names no workspace.
AgentSession LocalSessionDirectoryReader::kimiCurrent(const QString& directory,
                                                      const std::optional<QString>& workspaceHint,
                                                      Instant now, qint64& bytes)
{
    kimiRejectLink(directory);
    validate(directory, true);
    QString metadataPath = directory + u"/state.json"_s;
    // A link at the first location counts as existing and is then refused by kimiMetadataFile, so
    // it does not lead on to the second location.
    if (!kimiPathExists(metadataPath)) {
        metadataPath = directory + u"/session-meta/state.json"_s;
        if (!kimiPathExists(metadataPath))
            fail(Case::missingData);
    }
    const QByteArray content = kimiMetadataFile(metadataPath, stateLimit, bytes);
    KimiCurrentMetadata metadata;
    try {
        metadata = decodeRecord<KimiCurrentMetadata>(content);
    } catch (const JsonDecodeError&) {
        fail(Case::invalidSessionMetadata);
    }

    const QString name = SessionText::lastPathComponent(directory);
    // An absent version is accepted; a stated one must be 1 or 2.
    if (metadata.version && *metadata.version != 1 && *metadata.version != 2)
        fail(Case::unsupportedFormat);
    if (metadata.id && *metadata.id != name)
        fail(Case::invalidSessionMetadata);
    const std::optional<QString> customCwd = metadata.custom ? metadata.custom->cwd : std::nullopt;
    // A JSON object with none of these fields is not taken for session metadata, even if it has a
    // title.
    if (!metadata.version && !metadata.id && !metadata.createdAt && !metadata.updatedAt && !metadata.cwd &&
        !metadata.workDir && !customCwd)
        fail(Case::unsupportedFormat);

    std::optional<QString> workspace;
    // The first value present wins, in the order of this list. It is checked only afterwards, so
    // an invalid cwd fails the session instead of giving way to the next choice.
    for (const std::optional<QString>& choice : {metadata.cwd, metadata.workDir, customCwd, workspaceHint}) {
        if (!workspace)
            workspace = choice;
    }
    if (!workspace || !kimiWorkspace(*workspace))
        fail(Case::invalidSessionMetadata);

    Instant updated = 0;
    if (metadata.updatedAt)
        updated = metadata.updatedAt->value;
    else if (metadata.createdAt)
        updated = metadata.createdAt->value;
    else
        updated = updatedAt(metadataPath, now);
    // Refuses times at or before the Unix epoch and times more than 300 beyond now, which leaves
    // room for a slightly fast clock.
    if (!std::isfinite(updated) || !(unixFromInstant(updated) > 0) || updated > now + 300)
        fail(Case::invalidSessionMetadata);

    const QString projectName = SessionText::lastPathComponent(*workspace);
    const QString title =
        label(metadata.title).value_or(projectName + u" · "_s + SessionText::prefixCharacters(name, 16));
    return kimiSession(directory, title, projectName, updated, *workspace);
}

LocalDirectorySnapshot LocalSessionDirectoryReader::readKimiDirectory(Instant now) const
{
    return KimiDirectoryWalk(m_sessionLimit, now).read(dataRoots(AgentProvider::kimiCode));
}

} // namespace ferrolune
