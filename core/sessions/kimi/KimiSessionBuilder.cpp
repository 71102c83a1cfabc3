#include "core/sessions/kimi/KimiSessionBuilder.h"

#include "core/json/JsonRecord.h"
#include "core/sessions/common/LocalDirectoryError.h"
#include "core/sessions/common/LocalDirectoryFiles.h"
#include "core/sessions/common/PosixFile.h"
#include "core/sessions/common/SessionText.h"
#include "core/sessions/kimi/KimiSessionFiles.h"
#include "core/sessions/kimi/KimiSessionRecords.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

using Case = LocalDirectoryError::Case;
using Files = LocalDirectoryFiles;

constexpr qint64 stateLimit = 262'144;

[[noreturn]] void fail(Case reason)
{
    throw LocalDirectoryError(reason);
}

template <typename Record> Record decodeRecord(const QByteArray& bytes)
{
    return decodeJson<Record>(parseJson(bytes));
}

AgentSession kimiSession(const QString& directory, const QString& title, const QString& projectName,
                         Instant updated, const QString& workspace)
{
    AgentSession session;
    session.id = Files::identifier(AgentProvider::kimiCode, directory);
    session.title = title;
    session.projectName = projectName;
    session.provider = AgentProvider::kimiCode;
    session.updatedAt = updated;
    // The session directory's name is Kimi Code's own id of the session: its hooks name it so too.
    session.sourceSessionID = SessionText::lastPathComponent(directory);
    return session.withWorkspace(workspace, SessionText::systemHome());
}

} // namespace

AgentSession KimiSessionBuilder::kimi(const QString& directory, const QString& workspace, Instant now,
                                      const std::optional<QByteArray>& stateData)
{
    const QString statePath = directory + u"/state.json"_s;
    std::optional<KimiState> state;
    if (PosixFile::exists(statePath))
        state =
            decodeRecord<KimiState>(stateData ? *stateData : Files::readFile(statePath, stateLimit, false));

    std::optional<Instant> updated;
    for (const QString& name : {u"context.jsonl"_s, u"wire.jsonl"_s, u"state.json"_s}) {
        const QString file = directory + u'/' + name;
        if (PosixFile::exists(file))
            updated = std::max(updated.value_or(-INFINITY), Files::updatedAt(file, now));
    }
    if (!updated)
        fail(Case::invalidSessionMetadata);

    const QString projectName = SessionText::lastPathComponent(workspace);
    std::optional<QString> title;
    if (state) {
        title = Files::label(state->customTitle);
        if (!title)
            title = Files::label(state->title);
    }
    const QString fallback = SessionText::fallbackTitle(
        projectName, SessionText::prefixCharacters(SessionText::lastPathComponent(directory), 8));
    return kimiSession(directory, title.value_or(fallback), projectName, *updated, workspace);
}

AgentSession KimiSessionBuilder::kimiCurrent(const QString& directory,
                                             const std::optional<QString>& workspaceHint, Instant now,
                                             qint64& bytes)
{
    KimiSessionFiles::kimiRejectLink(directory);
    Files::validate(directory, true);
    QString metadataPath = directory + u"/state.json"_s;
    if (!KimiSessionFiles::kimiPathExists(metadataPath)) {
        metadataPath = directory + u"/session-meta/state.json"_s;
        if (!KimiSessionFiles::kimiPathExists(metadataPath))
            fail(Case::missingData);
    }
    const QByteArray content = KimiSessionFiles::kimiMetadataFile(metadataPath, stateLimit, bytes);
    KimiCurrentMetadata metadata;
    try {
        metadata = decodeRecord<KimiCurrentMetadata>(content);
    } catch (const JsonDecodeError&) {
        fail(Case::invalidSessionMetadata);
    }

    const QString name = SessionText::lastPathComponent(directory);
    if (metadata.version && *metadata.version != 1 && *metadata.version != 2)
        fail(Case::unsupportedFormat);
    if (metadata.id && *metadata.id != name)
        fail(Case::invalidSessionMetadata);
    const std::optional<QString> customCwd = metadata.custom ? metadata.custom->cwd : std::nullopt;
    if (!metadata.version && !metadata.id && !metadata.createdAt && !metadata.updatedAt && !metadata.cwd &&
        !metadata.workDir && !customCwd)
        fail(Case::unsupportedFormat);

    std::optional<QString> workspace;
    for (const std::optional<QString>& choice : {metadata.cwd, metadata.workDir, customCwd, workspaceHint}) {
        if (!workspace)
            workspace = choice;
    }
    if (!workspace || !KimiSessionFiles::kimiWorkspace(*workspace))
        fail(Case::invalidSessionMetadata);

    Instant updated = 0;
    if (metadata.updatedAt)
        updated = metadata.updatedAt->value;
    else if (metadata.createdAt)
        updated = metadata.createdAt->value;
    else
        updated = Files::updatedAt(metadataPath, now);
    if (!std::isfinite(updated) || !(unixFromInstant(updated) > 0) || updated > now + 300)
        fail(Case::invalidSessionMetadata);

    const QString projectName = SessionText::lastPathComponent(*workspace);
    const QString title =
        Files::label(metadata.title)
            .value_or(SessionText::fallbackTitle(projectName, SessionText::prefixCharacters(name, 16)));
    return kimiSession(directory, title, projectName, updated, *workspace);
}

} // namespace ferrolune
