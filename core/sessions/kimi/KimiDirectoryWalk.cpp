#include "core/sessions/kimi/KimiDirectoryWalk.h"

#include "core/json/JsonAccept.h"
#include "core/model/ProjectWorkspace.h"
#include "core/sessions/common/LocalDirectoryError.h"
#include "core/sessions/common/LocalDirectoryFiles.h"
#include "core/sessions/common/NativePath.h"
#include "core/sessions/common/PosixFile.h"
#include "core/sessions/common/SessionOrder.h"
#include "core/sessions/common/SessionText.h"
#include "core/sessions/kimi/KimiBudgetError.h"
#include "core/sessions/kimi/KimiSessionBuilder.h"
#include "core/sessions/kimi/KimiSessionFiles.h"

#include <QCryptographicHash>
#include <algorithm>
#include <cerrno>
#include <string_view>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

using Case = LocalDirectoryError::Case;
using Files = LocalDirectoryFiles;
using Kimi = KimiSessionFiles;

constexpr qint64 listFileLimit = 1'048'576;
constexpr qint64 stateLimit = 262'144;
constexpr int indexLineLimit = 5000;
constexpr int workDirectoryLimit = 200;
constexpr int rootListingLimit = 200;
constexpr int bucketListingLimit = 500;
constexpr int candidateLimit = 5000;
constexpr int attemptLimit = 500;

[[noreturn]] void fail(Case reason)
{
    throw LocalDirectoryError(reason);
}

QString standardized(const QString& path)
{
    return ProjectWorkspace::standardizedPath(path);
}

QString nameOf(const QString& path)
{
    return SessionText::lastPathComponent(path);
}

// An index entry's directory must be <sessions>/<bucket>/<session id>, nothing else.
bool liesInSessions(const QString& sessions, const QString& sessionDir, const QString& sessionId)
{
    if (SessionText::holdsDotPiece(sessionDir))
        return false;
    const QString path = standardized(sessionDir);
    const QString prefix = sessions + u'/';
    return path.startsWith(prefix) && nameOf(path) == sessionId &&
           QStringView(path).mid(prefix.size()).split(u'/', Qt::SkipEmptyParts).size() == 2;
}

} // namespace

LocalDirectorySnapshot KimiDirectoryWalk::read(const QStringList& roots)
{
    if (roots.isEmpty())
        fail(Case::missingData);
    bool anySessions = false;
    for (const QString& root : roots) {
        struct stat status
        {};
        if (::lstat(nativePath(root + u"/sessions"_s).constData(), &status) != 0) {
            if (errno == ENOENT || errno == ENOTDIR)
                continue;
            fail(LocalDirectoryError::fromErrno(errno));
        }
        anySessions = true;
        if (!walkRoot(root))
            return finish();
    }
    if (!anySessions)
        fail(Case::missingData);
    return finish();
}

bool KimiDirectoryWalk::walkRoot(const QString& rootPath)
{
    Root root;
    root.sessions = standardized(rootPath + u"/sessions"_s);
    Kimi::kimiRejectLink(root.sessions);
    Files::validate(root.sessions, true);
    const qsizetype sessionsBefore = m_sessions.size();
    const int skippedBefore = m_skipped;

    if (const QString index = rootPath + u"/session_index.jsonl"_s;
        Kimi::kimiPathExists(index) && !readIndex(root, index))
        return false;
    if (!root.tombstones.isEmpty())
        m_tombstonesSeen = true;
    if (const QString list = rootPath + u"/kimi.json"_s;
        Kimi::kimiPathExists(list) && !readWorkDirectories(root, list))
        return false;

    QList<KimiIndexLine> entries = root.indexEntries.values();
    std::stable_sort(entries.begin(), entries.end(),
                     [](const KimiIndexLine& left, const KimiIndexLine& right) {
                         return left.sessionDir.value_or(QString()) < right.sessionDir.value_or(QString());
                     });
    for (const KimiIndexLine& entry : entries)
        root.candidates.append({standardized(entry.sessionDir.value_or(QString())), entry.workDir});
    scanBuckets(root);
    buildCandidates(root);

    if (m_sessions.size() == sessionsBefore && m_skipped > skippedBefore)
        root.failures.raise();
    return true;
}

bool KimiDirectoryWalk::readIndex(Root& root, const QString& file)
{
    QByteArray content;
    try {
        content = Kimi::kimiMetadataFile(file, listFileLimit, m_budget);
    } catch (const KimiBudgetError&) {
        m_limited = true;
        return false;
    }
    QList<QByteArray> lines = content.split('\n');
    lines.removeAll(QByteArray());
    if (lines.size() > indexLineLimit)
        fail(Case::unsupportedFormat);
    // Kimi Code may be writing the last line right now.
    const bool lastLineOpen = !content.endsWith('\n');
    int accepted = 0;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        // Judged without an exception where one is common: a line that is no JSON, or a record
        // of another kind (one without a session id).
        const std::optional<Json> value = tryParseJson(
            std::string_view(lines[index].constData(), static_cast<std::size_t>(lines[index].size())));
        std::optional<KimiIndexLine> decoded;
        bool otherKind = value && value->is_object() && !jsonMember(*value, "sessionId");
        if (value && !otherKind) {
            try {
                decoded = decodeJson<KimiIndexLine>(*value);
            } catch (const JsonDecodeError& error) {
                otherKind = error.kind() == JsonDecodeError::Kind::missingKey && error.path() == "sessionId";
            }
        }
        if (!decoded) {
            if (index == lines.size() - 1 && lastLineOpen)
                continue;
            skip(root, otherKind ? Case::unsupportedFormat : Case::invalidSessionMetadata);
            continue;
        }
        const KimiIndexLine& line = *decoded;
        if (!Kimi::kimiComponent(line.sessionId)) {
            skip(root, Case::invalidSessionMetadata);
            continue;
        }
        if (line.deleted.value_or(false)) {
            root.indexEntries.remove(line.sessionId);
            root.tombstones.insert(line.sessionId);
            ++accepted;
            continue;
        }
        if (!line.sessionDir || !line.workDir || !Kimi::kimiWorkspace(*line.sessionDir) ||
            !Kimi::kimiWorkspace(*line.workDir)) {
            skip(root, Case::invalidSessionMetadata);
            continue;
        }
        if (!liesInSessions(root.sessions, *line.sessionDir, line.sessionId))
            fail(Case::unsafePath);
        root.tombstones.remove(line.sessionId);
        root.indexEntries.insert(line.sessionId, line);
        ++accepted;
    }
    // Only a line still being written is no refusal: the index is read again once it is whole.
    if (!lines.isEmpty() && accepted == 0)
        root.failures.raise();
    return true;
}

bool KimiDirectoryWalk::readWorkDirectories(Root& root, const QString& file)
{
    KimiMetadata metadata;
    try {
        const QByteArray content = Kimi::kimiMetadataFile(file, listFileLimit, m_budget);
        metadata = decodeJson<KimiMetadata>(parseJson(content));
    } catch (const KimiBudgetError&) {
        m_limited = true;
        return false;
    } catch (const JsonDecodeError&) {
        fail(Case::invalidSessionMetadata);
    }
    if (!metadata.workDirs)
        fail(Case::unsupportedFormat);
    if (metadata.workDirs->size() > workDirectoryLimit)
        m_limited = true;
    for (const KimiMetadata::WorkDir& workDir : metadata.workDirs->mid(0, workDirectoryLimit))
        readWorkDirectory(root, workDir);
    return true;
}

void KimiDirectoryWalk::readWorkDirectory(Root& root, const KimiMetadata::WorkDir& workDir)
{
    if (workDir.kaos && *workDir.kaos != u"local")
        return;
    if (!Kimi::kimiWorkspace(workDir.path)) {
        skip(root, Case::invalidSessionMetadata);
        return;
    }
    const QString bucketName =
        QString::fromLatin1(QCryptographicHash::hash(workDir.path.toUtf8(), QCryptographicHash::Md5).toHex());
    // A work directory listed twice is read once.
    if (root.metadataBuckets.contains(bucketName))
        return;
    root.metadataBuckets.insert(bucketName);
    const QString bucket = root.sessions + u'/' + bucketName;
    if (!Kimi::kimiPathExists(bucket))
        return;
    for (const QString& entry : Files::children(bucket, bucketListingLimit, m_limited)) {
        Kimi::kimiRejectLink(entry);
        const QString name = nameOf(entry);
        if (!Files::isDirectory(entry) || !SessionText::isUuid(name)) {
            skip(root, Case::unsupportedFormat);
            continue;
        }
        // A session directory is built once, however often it is reached.
        const QString path = standardized(entry);
        if (root.tombstones.contains(name) || m_visited.contains(path))
            continue;
        if (attemptsExhausted())
            return;
        ++m_attempted;
        m_visited.insert(path);
        try {
            std::optional<QByteArray> state;
            if (const QString stateFile = path + u"/state.json"_s; Kimi::kimiPathExists(stateFile))
                state = Kimi::kimiMetadataFile(stateFile, stateLimit, m_budget);
            m_sessions.append(KimiSessionBuilder::kimi(path, workDir.path, m_now, state));
        } catch (const KimiBudgetError&) {
            m_limited = true;
            return;
        } catch (...) {
            skipOrFail(root);
        }
    }
}

void KimiDirectoryWalk::scanBuckets(Root& root)
{
    for (const QString& bucket : Files::children(root.sessions, rootListingLimit, m_limited)) {
        Kimi::kimiRejectLink(bucket);
        const QString bucketName = nameOf(bucket);
        if (root.metadataBuckets.contains(bucketName))
            continue;
        if (!Files::isDirectory(bucket) || !Kimi::kimiBucket(bucketName)) {
            skip(root, Case::unsupportedFormat);
            continue;
        }
        for (const QString& entry : Files::children(bucket, bucketListingLimit, m_limited)) {
            Kimi::kimiRejectLink(entry);
            const QString name = nameOf(entry);
            if (!Files::isDirectory(entry) || !Kimi::kimiComponent(name)) {
                skip(root, Case::unsupportedFormat);
                continue;
            }
            if (root.tombstones.contains(name))
                continue;
            // The index places this session elsewhere.
            if (const auto indexed = root.indexEntries.constFind(name);
                indexed != root.indexEntries.cend() &&
                standardized(indexed->sessionDir.value_or(QString())) != standardized(entry))
                continue;
            if (root.candidates.size() >= candidateLimit) {
                m_limited = true;
                break;
            }
            root.candidates.append({standardized(entry), std::nullopt});
        }
    }
}

void KimiDirectoryWalk::buildCandidates(Root& root)
{
    for (const auto& [directory, hint] : std::as_const(root.candidates)) {
        if (root.tombstones.contains(nameOf(directory)) || m_visited.contains(directory))
            continue;
        m_visited.insert(directory);
        if (!Kimi::kimiPathExists(directory))
            continue;
        if (attemptsExhausted())
            return;
        ++m_attempted;
        try {
            m_sessions.append(KimiSessionBuilder::kimiCurrent(directory, hint, m_now, m_budget));
        } catch (const KimiBudgetError&) {
            m_limited = true;
            return;
        } catch (...) {
            skipOrFail(root);
        }
    }
}

LocalDirectorySnapshot KimiDirectoryWalk::finish()
{
    std::stable_sort(m_sessions.begin(), m_sessions.end(), newerThenByID);
    if (m_sessions.isEmpty())
        m_failures.raise();
    LocalDirectorySnapshot snapshot;
    snapshot.sessions = m_sessions;
    snapshot.skippedFiles = m_skipped;
    snapshot.limited = m_limited;
    snapshot.readAt = m_now;
    snapshot.keepFirst(m_sessionLimit);
    if (m_tombstonesSeen && m_skipped > 0)
        m_failures.raise();
    // Cached copies of deleted sessions must not survive a partial read: the consumer takes
    // this list as it stands instead.
    snapshot.retainMissingCachedSessionsOnPartialRead = !(m_tombstonesSeen && snapshot.limited);
    return snapshot;
}

void KimiDirectoryWalk::skip(Root& root, Case reason)
{
    ++m_skipped;
    m_failures.insert(reason);
    root.failures.insert(reason);
}

void KimiDirectoryWalk::skipOrFail(Root& root)
{
    Case reason = LocalDirectoryError::classify(std::current_exception());
    if (reason == Case::unsafePath || reason == Case::accessDenied)
        fail(reason);
    if (reason == Case::missingData)
        reason = Case::invalidSessionMetadata;
    skip(root, reason);
}

bool KimiDirectoryWalk::attemptsExhausted()
{
    if (m_attempted < attemptLimit)
        return false;
    m_limited = true;
    return true;
}

} // namespace ferrolune
