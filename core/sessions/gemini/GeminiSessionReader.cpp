/*
 * Walks the tmp folder of each data root down to the chats folders and turns the chat files found
 * there into one snapshot, newest session first. read hands each .json or .jsonl file to
 * geminiEntry, which takes the metadata from the leased memo or decodes the file, then checks it
 * and builds the session. Sessions gather in a hash keyed by session id, so several files of one
 * conversation give one entry. A file that fails is counted and the walk goes on, except for an
 * unsafe path, which ends the read.
 */
#include "core/sessions/gemini/GeminiSessionReader.h"

#include "core/sessions/common/LocalDirectoryError.h"
#include "core/sessions/common/LocalDirectoryFailures.h"
#include "core/sessions/common/LocalDirectoryFiles.h"
#include "core/sessions/common/LocalFile.h"
#include "core/sessions/common/NativePath.h"
#include "core/sessions/common/PosixFile.h"
#include "core/sessions/common/SessionText.h"
#include "core/sessions/gemini/GeminiChatFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <string_view>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

using Case = LocalDirectoryError::Case;
using Files = LocalDirectoryFiles;

constexpr int chatFileBudget = 500;

} // namespace

std::optional<std::pair<QString, AgentSession>>
GeminiSessionReader::geminiEntry(const LocalDirectory& chats, const LocalDirectory::Entry& entry, Instant now,
                                 Step& step)
{
    const QByteArray key = nativePath(entry.path);
    std::optional<GeminiChatFile> metadata;
    // Without an identity the memo is not asked and the file is opened, so the open decides what
    // is wrong with it.
    std::optional<FileIdentity> identity = chats.regularFileIdentity(entry.name);
    if (const GeminiChatFile* known = identity ? step.memo.find(key, *identity) : nullptr) {
        metadata = *known;
    } else {
        const LocalFile file = chats.openFile(entry.name);
        // Taken again from the opened file, so that the memo entry and the session's time belong
        // to the bytes read below, even when the file was replaced since the lookup.
        identity = file.identity();
        const bool log = QFileInfo(entry.path).suffix() == u"jsonl";
        // A log may be cut at 128 KiB because it is decoded line by line and a broken line is
        // passed over; a document has to parse as a whole and gets 2 MiB.
        const QByteArray content = log ? file.read(131072, true) : file.read(2097152, false);
        const std::string_view text(content.constData(), static_cast<std::size_t>(content.size()));
        metadata = log ? GeminiChatFile::decodeLog(text, step.scanner)
                       : GeminiChatFile::decodeDocument(text, step.scanner);
        // Stored before the checks below, so an unchanged file that fails them, or a subagent's
        // record, is turned down again without being opened. Logs without metadata are not stored
        // and are read anew each time.
        if (metadata)
            step.memo.store(key, *identity, *metadata);
        // A log with no line yet holds no conversation; one of no record at all is malformed.
        if (!metadata && log && text.find_first_not_of(" \t\r\n") == std::string_view::npos)
            return std::nullopt;
        // Must follow the blank test, since a blank log holds no records either and would count as
        // malformed. A log with records but no session goes on to unsupportedFormat.
        if (!metadata && log && !GeminiChatFile::holdsRecords(text, step.scanner))
            throw LocalDirectoryError(Case::invalidSessionMetadata);
    }
    if (!metadata || !metadata->sessionId)
        throw LocalDirectoryError(Case::unsupportedFormat);
    // A subagent's record: read, but no conversation of its own to list.
    if (metadata->kind == u"subagent")
        return std::nullopt;
    const QString& sessionID = *metadata->sessionId;
    // Comes after the subagent test, so a subagent's record needs neither a UUID nor a project
    // hash.
    if (!SessionText::isUuid(sessionID) || !metadata->projectHash || metadata->projectHash->isEmpty() ||
        metadata->projectHash->size() > 128)
        throw LocalDirectoryError(Case::unsupportedFormat);

    AgentSession session;
    // Built from the path, so two files of one session have different ids here; the session id
    // returned beside it is what joins them.
    session.id = Files::identifier(AgentProvider::geminiCLI, entry.path);
    session.title = Files::label(metadata->summary)
                        .value_or(SessionText::fallbackTitle(u"Gemini CLI"_s, sessionID.left(8)));
    session.projectName = u"Gemini · "_s + metadata->projectHash->left(8);
    session.provider = AgentProvider::geminiCLI;
    session.updatedAt = Files::updatedAt(*identity, now);
    // Lower case makes ids that differ only in letter case meet in one entry of bySource.
    return std::pair{sessionID.toLower(), session};
}

LocalDirectorySnapshot GeminiSessionReader::read(const AgentProvider& provider, Instant now) const
{
    const QStringList roots = directoryRoots().dataRoots(provider);
    if (roots.isEmpty())
        throw LocalDirectoryError(Case::missingData);
    LocalDirectorySnapshot snapshot;
    snapshot.readAt = now;
    QHash<QString, AgentSession> bySource;
    LocalDirectoryFailures failures;
    // Leased for the whole read and declared before step, which keeps a reference to it.
    FileMemoShelf<GeminiChatFile>::Lease memo(m_files, QString());
    Step step{*memo, GeminiChatFile::scanner()};
    int projectBudget = 200;
    int examined = 0;
    int succeeded = 0;
    // processed means a root was walked to its end, finished that a budget stopped the walk; with
    // neither, no root had a tmp folder and the read throws missingData.
    bool processed = false;
    bool finished = false;
    const auto skip = [&](Case reason) {
        ++snapshot.skippedFiles;
        failures.insert(reason);
    };

    for (const QString& root : roots) {
        const QString tmp = root + u"/tmp"_s;
        if (!PosixFile::exists(tmp))
            continue;
        // Tested only once tmp exists, so a further root without one does not mark the snapshot as
        // limited.
        if (projectBudget < 1 || examined >= chatFileBudget) {
            snapshot.limited = true;
            finished = true;
            break;
        }
        const QStringList projects = Files::children(tmp, projectBudget, snapshot.limited);
        for (const QString& project : projects) {
            if (QFileInfo(project).fileName() == u"bin")
                continue;
            Files::validate(project, true);
            // A project folder without chats, or a file that is no chat: nothing there was left unread.
            const QString chats = project + u"/chats"_s;
            if (!PosixFile::exists(chats))
                continue;
            LocalDirectory folder = LocalDirectory::open(chats);
            for (const LocalDirectory::Entry& file : folder.list(500, snapshot.limited)) {
                const QString extension = QFileInfo(file.path).suffix();
                if (extension != u"json" && extension != u"jsonl")
                    continue;
                // The 500th chat file is still examined; only a 501st sets limited.
                if (examined >= chatFileBudget) {
                    snapshot.limited = true;
                    finished = true;
                    break;
                }
                ++examined;
                try {
                    auto entry = geminiEntry(folder, file, now, step);
                    if (!entry) {
                        ++snapshot.emptyFiles;
                        continue;
                    }
                    auto& [source, session] = *entry;
                    ++succeeded;
                    const auto known = bySource.constFind(source);
                    // Only a strictly newer file replaces the known one; at equal times the first
                    // one met stays.
                    if (known == bySource.cend() || known->updatedAt < session.updatedAt)
                        bySource.insert(source, session);
                } catch (...) {
                    const Case reason = LocalDirectoryError::classify(std::current_exception());
                    if (reason == Case::unsafePath)
                        throw LocalDirectoryError(reason);
                    skip(reason);
                }
            }
            if (finished)
                break;
        }
        if (finished)
            break;
        // succeeded counts over all roots so far, so failures in a later root are not raised once
        // any file has given a session.
        if (succeeded == 0)
            failures.raise();
        // Every listed child uses up budget, also bin and folders without chats: after 150
        // children in the first root, the next may list 50.
        projectBudget -= static_cast<int>(projects.size());
        processed = true;
    }
    if (!processed && !finished)
        throw LocalDirectoryError(Case::missingData);

    snapshot.sessions = bySource.values();
    // The hash has no order, so ties are settled by id to keep the result the same from read to
    // read. The sort must precede keepFirst, which would otherwise drop arbitrary sessions.
    std::sort(snapshot.sessions.begin(), snapshot.sessions.end(),
              [](const AgentSession& left, const AgentSession& right) {
                  if (left.updatedAt != right.updatedAt)
                      return left.updatedAt > right.updatedAt;
                  return left.id < right.id;
              });
    snapshot.keepFirst(sessionLimit());
    return snapshot;
}

} // namespace ferrolune
