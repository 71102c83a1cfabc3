// The JSONL session logs of Claude Code, CodeBuddy, Qoder and Qwen Code under <root>/projects.
#include "core/json/JsonRecord.h"
#include "core/sessions/LocalDirectoryError.h"
#include "core/sessions/LocalDirectoryFailures.h"
#include "core/sessions/LocalSessionDirectoryReader.h"
#include "core/sessions/PosixFile.h"
#include "core/sessions/QwenManagedTitleProjection.h"
#include "core/sessions/SessionText.h"
#include "hooksupport/Uuid.h"

#include <QFileInfo>
#include <QSet>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

using Case = LocalDirectoryError::Case;

constexpr int projectListLimit = 200;
constexpr int sessionListLimit = 500;
constexpr int openedFileBudget = 500;
constexpr qint64 logByteLimit = 131072;

struct ClaudeEnvelope
{
    std::optional<QString> sessionId;
    std::optional<QString> session_id;
    std::optional<QString> cwd;
    std::optional<QString> workspace;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("sessionId", self.sessionId);
        field("session_id", self.session_id);
        field("cwd", self.cwd);
        field("workspace", self.workspace);
    }
};

struct ClaudeTitlePayload
{
    std::optional<QString> customTitle;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("customTitle", self.customTitle);
    }
};

struct ClaudeLine
{
    std::optional<QString> type;
    std::optional<QString> sessionId;
    std::optional<QString> session_id;
    std::optional<ClaudeEnvelope> data;
    std::optional<QString> cwd;
    std::optional<QString> workspace;
    std::optional<QString> customTitle;
    std::optional<QString> summary;
    std::optional<bool> isSidechain;
    std::optional<QString> subtype;
    std::optional<ClaudeTitlePayload> systemPayload;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("type", self.type);
        field("sessionId", self.sessionId);
        field("session_id", self.session_id);
        field("data", self.data);
        field("cwd", self.cwd);
        field("workspace", self.workspace);
        field("customTitle", self.customTitle);
        field("summary", self.summary);
        field("isSidechain", self.isSidechain);
        field("subtype", self.subtype);
        field("systemPayload", self.systemPayload);
    }
};

template <typename T> std::optional<T> firstPresent(std::initializer_list<std::optional<T>> candidates)
{
    for (const auto& candidate : candidates) {
        if (candidate)
            return candidate;
    }
    return std::nullopt;
}

bool usableDirectory(const QString& path)
{
    return path.startsWith(u'/') && (path.size() <= 4095 || SessionText::characterCount(path) <= 4095);
}

// What a log's own lines say about its session.
struct LogFacts
{
    std::optional<QString> workingDirectory;
    std::optional<QString> title;

    void take(const ClaudeLine& line, const QString& stem, const AgentProvider& provider)
    {
        if (line.isSidechain == true)
            return;
        // CodeBuddy and Qoder name the session and its directory under other keys as well.
        const bool alternativeKeys = provider == AgentProvider::qoder || provider == AgentProvider::codeBuddy;
        const std::optional<ClaudeEnvelope> data = line.data;
        const std::optional<QString> key =
            alternativeKeys
                ? firstPresent({line.sessionId, line.session_id, data ? data->sessionId : std::nullopt,
                                data ? data->session_id : std::nullopt})
                : line.sessionId;
        const std::optional<QString> directory =
            alternativeKeys ? firstPresent({line.cwd, line.workspace, data ? data->cwd : std::nullopt,
                                            data ? data->workspace : std::nullopt})
                            : line.cwd;
        if (key && key->toLower() != stem.toLower())
            return;
        if (key && directory && usableDirectory(*directory) &&
            (line.type == u"user" || line.type == u"assistant" || line.type == u"system"))
            workingDirectory = directory;
        if (line.sessionId && line.type == u"custom-title") {
            if (const auto custom = LocalSessionDirectoryReader::label(line.customTitle))
                title = custom;
        }
        if (provider == AgentProvider::qwenCode && line.type == u"system" &&
            line.subtype == u"custom_title" && line.sessionId) {
            if (const auto custom = LocalSessionDirectoryReader::label(
                    line.systemPayload ? line.systemPayload->customTitle : std::nullopt))
                title = custom;
            return;
        }
        if (!title && line.type == u"summary")
            title = LocalSessionDirectoryReader::label(line.summary);
    }
};

// The managed-session title of a Qwen Code log. A log that is appended to while it is read
// changes under the projection's windows; it is projected once more, and after a second change
// keeps the title of its own lines rather than losing the session.
std::optional<QwenManagedTitleProjection::Projection> projectedTitle(const QString& file, const QString& root)
{
    for (int attempt = 1;; ++attempt) {
        try {
            return QwenManagedTitleProjection::read(file, root);
        } catch (const LocalDirectoryError& error) {
            if (error.reason() != Case::unsupportedFormat)
                throw;
            if (attempt == 2)
                return std::nullopt;
        }
    }
}

} // namespace

std::optional<AgentSession>
LocalSessionDirectoryReader::jsonlDirectory(const QString& file, const AgentProvider& provider, Instant now,
                                            const std::optional<QString>& qwenRuntimeRoot)
{
    const QString stem = QFileInfo(file).completeBaseName();
    const QByteArray stemBytes = stem.toUtf8();
    if (!Uuid::isValid(std::string_view(stemBytes.constData(), static_cast<std::size_t>(stemBytes.size()))))
        return std::nullopt;
    const QByteArray content = readFile(file, logByteLimit, true);
    LogFacts facts;
    for (const QByteArray& line : content.split('\n')) {
        if (line.isEmpty())
            continue;
        if (const auto decoded = QwenManagedTitleProjection::decodeLine<ClaudeLine>(line))
            facts.take(*decoded, stem, provider);
    }
    if (provider == AgentProvider::qwenCode && qwenRuntimeRoot) {
        if (const auto projection = projectedTitle(file, *qwenRuntimeRoot))
            facts.title = projection->title;
    }
    if (!facts.workingDirectory)
        return std::nullopt;

    AgentSession session;
    session.projectName = SessionText::lastPathComponent(*facts.workingDirectory);
    session.updatedAt = updatedAt(file, now);
    session.id = identifier(provider, file);
    session.title = facts.title.value_or(session.projectName + u" · "_s + stem.left(8));
    session.provider = provider;
    return session.withWorkspace(facts.workingDirectory, SessionText::systemHome());
}

LocalDirectorySnapshot LocalSessionDirectoryReader::jsonlDirectories(const AgentProvider& provider,
                                                                     Instant now) const
{
    const QStringList roots = dataRoots(provider);
    if (roots.isEmpty())
        throw LocalDirectoryError(Case::missingData);
    LocalDirectorySnapshot snapshot;
    snapshot.readAt = now;
    LocalDirectoryFailures failures;
    int opened = 0;
    bool sawProjects = false;
    const auto exhausted = [&] {
        return snapshot.sessions.size() >= m_sessionLimit || opened >= openedFileBudget;
    };

    for (const QString& root : roots) {
        const QString projects = root + u"/projects"_s;
        if (!PosixFile::exists(projects))
            continue;
        sawProjects = true;
        validate(projects, true);
        for (const QString& project : children(projects, projectListLimit, snapshot.limited)) {
            if (!isDirectory(project)) {
                ++snapshot.skippedFiles;
                continue;
            }
            const QString sessions = provider == AgentProvider::qwenCode ? project + u"/chats"_s : project;
            if (!PosixFile::exists(sessions))
                continue;
            for (const QString& file : children(sessions, sessionListLimit, snapshot.limited)) {
                if (QFileInfo(file).suffix() != u"jsonl")
                    continue;
                if (exhausted()) {
                    snapshot.limited = true;
                    break;
                }
                ++opened;
                try {
                    const auto session = jsonlDirectory(
                        file, provider, now,
                        provider == AgentProvider::qwenCode ? std::optional(root) : std::nullopt);
                    if (session)
                        snapshot.sessions.append(*session);
                    else
                        ++snapshot.skippedFiles;
                } catch (...) {
                    ++snapshot.skippedFiles;
                    failures.insert(LocalDirectoryError::classify(std::current_exception()));
                }
            }
            if (exhausted()) {
                snapshot.limited = true;
                break;
            }
        }
    }
    if (!sawProjects)
        throw LocalDirectoryError(Case::missingData);
    if (snapshot.sessions.isEmpty() && snapshot.skippedFiles > 0)
        throw LocalDirectoryError(failures.reason());

    QSet<QString> seen;
    snapshot.sessions.removeIf([&](const AgentSession& session) {
        if (seen.contains(session.id))
            return true;
        seen.insert(session.id);
        return false;
    });
    snapshot.sortNewestFirst();
    snapshot.retainMissingCachedSessionsOnPartialRead = true;
    return snapshot;
}

} // namespace ferrolune
