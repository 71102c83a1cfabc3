// Gemini CLI chat files under tmp/<project hash>/chats/ of each data root.
#include "core/json/JsonRecord.h"
#include "core/sessions/LocalDirectoryError.h"
#include "core/sessions/LocalDirectoryFailures.h"
#include "core/sessions/LocalSessionDirectoryReader.h"
#include "core/sessions/PosixFile.h"
#include "hooksupport/Uuid.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cstring>
#include <string_view>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

using Case = LocalDirectoryError::Case;

constexpr int chatFileBudget = 500;

// The fields stay optional so that a record lacking some of them can still be told apart;
// logMetadata and geminiEntry decide which ones must be present.
struct GeminiMetadata
{
    std::optional<QString> sessionId;
    std::optional<QString> projectHash;
    std::optional<QString> summary;
    std::optional<QString> kind;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("sessionId", self.sessionId);
        field("projectHash", self.projectHash);
        field("summary", self.summary);
        field("kind", self.kind);
    }
};

struct GeminiUpdate
{
    std::optional<GeminiMetadata> metadata;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("$set", self.metadata);
    }
};

bool exists(const QString& path)
{
    return PosixFile::exists(path);
}

// Turns a failed decode into an empty result, which lets logMetadata try one line first as
// metadata and then as an update.
template <typename T> std::optional<T> decodeValue(const Json& value)
{
    try {
        return decodeJson<T>(value);
    } catch (const JsonDecodeError&) {
        return std::nullopt;
    }
}

// Only a line naming a session or an update can change the metadata; keys written with
// escapes are the one way to name them without these bytes.
bool mayDescribeSession(const QByteArray& line)
{
    const auto holds = [&](std::string_view needle) {
        return ::memmem(line.constData(), static_cast<size_t>(line.size()), needle.data(), needle.size()) !=
               nullptr;
    };
    // The backslash test errs towards parsing: a key written with an escape would miss both
    // needles, and a line let through needlessly costs only a parse.
    return holds("sessionId") || holds("$set") ||
           std::memchr(line.constData(), '\\', static_cast<size_t>(line.size()));
}

// The session a JSONL log describes: its last complete metadata line, with later summaries applied.
std::optional<GeminiMetadata> logMetadata(const QByteArray& content)
{
    std::optional<GeminiMetadata> metadata;
    for (const QByteArray& line : content.split('\n')) {
        if (line.isEmpty() || !mayDescribeSession(line))
            continue;
        Json value;
        try {
            value = parseJson(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
        } catch (const JsonDecodeError&) {
            // A line that is not valid JSON, such as one cut off in the middle, is passed over and
            // leaves what was found before it intact.
            continue;
        }
        if (const auto found = decodeValue<GeminiMetadata>(value);
            found && found->sessionId && found->projectHash) {
            // The whole record is replaced, including a summary set earlier: after a metadata
            // line, an update and a second metadata line without a summary, the result has no
            // summary.
            metadata = found;
            continue;
        }
        // An update counts only once a metadata line has been seen, and only its summary is taken
        // over; its other fields are ignored.
        if (const auto update = decodeValue<GeminiUpdate>(value);
            update && update->metadata && update->metadata->summary && metadata)
            metadata->summary = update->metadata->summary;
    }
    return metadata;
}

} // namespace

// Returns the lower-cased session ID as the key for merging duplicates, next to a session whose
// own id is built from the file path. Every refusal is thrown, for geminiDirectories to count and
// classify.
std::pair<QString, AgentSession> LocalSessionDirectoryReader::geminiEntry(const QString& file,
                                                                          Instant now) const
{
    const bool log = QFileInfo(file).suffix() == u"jsonl";
    // A log is read with a limit of 128 KiB and a single JSON document with 2 MiB; the document
    // has to be parsed whole, while logMetadata copes with broken lines.
    const QByteArray content = log ? readFile(file, 131072, true) : readFile(file, 2097152, false);
    const std::optional<GeminiMetadata> metadata =
        log ? logMetadata(content)
            : decodeJsonText<GeminiMetadata>(
                  std::string_view(content.constData(), static_cast<std::size_t>(content.size())));
    if (!metadata || !metadata->sessionId)
        throw LocalDirectoryError(Case::unsupportedFormat);
    const QString& sessionID = *metadata->sessionId;
    const QByteArray sessionBytes = sessionID.toUtf8();
    // The project hash must hold 1 to 128 characters. An absent kind compares unequal to the
    // subagent text, so sessions without a kind pass.
    if (!Uuid::isValid(
            std::string_view(sessionBytes.constData(), static_cast<std::size_t>(sessionBytes.size()))) ||
        !metadata->projectHash || metadata->projectHash->isEmpty() || metadata->projectHash->size() > 128 ||
        metadata->kind == u"subagent")
        throw LocalDirectoryError(Case::unsupportedFormat);

    AgentSession session;
    session.id = identifier(AgentProvider::geminiCLI, file);
    session.title = label(metadata->summary).value_or(u"Gemini CLI · "_s + sessionID.left(8));
    session.projectName = u"Gemini · "_s + metadata->projectHash->left(8);
    session.provider = AgentProvider::geminiCLI;
    session.updatedAt = updatedAt(file, now);
    // Lower case makes two files that spell the same UUID differently meet under one key.
    return {sessionID.toLower(), session};
}

// Walks root, project and chat file in that order. A file that fails is skipped and counted, but
// an unsafe path ends the whole read. One budget of 200 projects and one of 500 chat files are
// shared by all roots.
LocalDirectorySnapshot LocalSessionDirectoryReader::geminiDirectories(const QStringList& roots,
                                                                      Instant now) const
{
    if (roots.isEmpty())
        throw LocalDirectoryError(Case::missingData);
    LocalDirectorySnapshot snapshot;
    snapshot.readAt = now;
    QHash<QString, AgentSession> bySource;
    LocalDirectoryFailures failures;
    int projectBudget = 200;
    int examined = 0;
    int failed = 0;
    int succeeded = 0;
    bool processed = false;
    bool finished = false;
    // Each skip also raises the failure count tested after every root; a reason is recorded only
    // where an exception supplied one.
    const auto skip = [&](std::optional<Case> reason) {
        ++snapshot.skippedFiles;
        ++failed;
        if (reason)
            failures.insert(*reason);
    };

    for (const QString& root : roots) {
        const QString tmp = root + u"/tmp"_s;
        if (!exists(tmp))
            continue;
        // Tested only for a root that has a tmp directory, so a root without one does not mark the
        // result as limited.
        if (projectBudget < 1 || examined >= chatFileBudget) {
            snapshot.limited = true;
            finished = true;
            break;
        }
        const QStringList projects = children(tmp, projectBudget, snapshot.limited);
        for (const QString& project : projects) {
            if (QFileInfo(project).fileName() == u"bin")
                continue;
            // This stands outside the try block below, so an exception here ends the whole read
            // instead of skipping one project.
            validate(project, true);
            const QString chats = project + u"/chats"_s;
            if (!exists(chats)) {
                skip(std::nullopt);
                continue;
            }
            for (const QString& file : children(chats, 500, snapshot.limited)) {
                const QString extension = QFileInfo(file).suffix();
                if (extension != u"json" && extension != u"jsonl") {
                    skip(std::nullopt);
                    continue;
                }
                // With 500 files examined, the next file with a fitting extension sets the limited
                // mark and stops the walk; files with other extensions do not use up the budget.
                if (examined >= chatFileBudget) {
                    snapshot.limited = true;
                    finished = true;
                    break;
                }
                // Counted before the file is read, so files that fail use up the budget too.
                ++examined;
                try {
                    auto [source, session] = geminiEntry(file, now);
                    ++succeeded;
                    const auto known = bySource.constFind(source);
                    // Of several files for one session the newest stays; on equal times the first
                    // one found is kept.
                    if (known == bySource.cend() || known->updatedAt < session.updatedAt)
                        bySource.insert(source, session);
                } catch (...) {
                    const Case reason = LocalDirectoryError::classify(std::current_exception());
                    if (reason == Case::unsafePath)
                        throw LocalDirectoryError(reason);
                    skip(reason);
                }
            }
            // The break above leaves only the file loop, so the flag carries the stop through the
            // project loop and the root loop.
            if (finished)
                break;
        }
        if (finished)
            break;
        // Both counts run across roots: one success in an earlier root keeps later failures from
        // raising an error here.
        if (succeeded == 0 && failed > 0)
            throw LocalDirectoryError(failures.reason());
        // The entries listed are charged, including bin and skipped projects: after a root with
        // 150 entries, 50 remain for the next ones.
        projectBudget -= static_cast<int>(projects.size());
        processed = true;
    }
    // Reached without either flag only when no root had a tmp directory.
    if (!processed && !finished)
        throw LocalDirectoryError(Case::missingData);

    snapshot.sessions = bySource.values();
    // The hash yields its values in no fixed order, so sorting must come before the cut to the
    // session limit; the id settles equal times and keeps the order stable between reads.
    std::sort(snapshot.sessions.begin(), snapshot.sessions.end(),
              [](const AgentSession& left, const AgentSession& right) {
                  if (left.updatedAt != right.updatedAt)
                      return left.updatedAt > right.updatedAt;
                  return left.id < right.id;
              });
    snapshot.keepFirst(m_sessionLimit);
    return snapshot;
}

} // namespace ferrolune
