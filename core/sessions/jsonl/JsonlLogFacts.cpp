#include "core/sessions/jsonl/JsonlLogFacts.h"

#include "core/json/Utf8Text.h"
#include "core/sessions/common/LocalDirectoryFiles.h"
#include "core/sessions/common/SessionText.h"

#include <array>
#include <initializer_list>

namespace ferrolune {

namespace {

using Files = LocalDirectoryFiles;

// The fields a line is read for, and the kind each must have when present and not null.
enum Field : std::size_t
{
    type,
    sessionId,
    session_id,
    data,
    dataSessionId,
    dataSession_id,
    dataCwd,
    dataWorkspace,
    cwd,
    workspace,
    customTitle,
    summary,
    isSidechain,
    subtype,
    systemPayload,
    payloadCustomTitle,
    fieldCount
};

JsonKind expectedKind(std::size_t field)
{
    switch (field) {
    case data:
    case systemPayload:
        return JsonKind::object;
    case isSidechain:
        return JsonKind::boolean;
    default:
        return JsonKind::string;
    }
}

// A line decodes only when every field it holds has its kind: one of the wrong kind makes the
// whole line unusable.
bool wellTyped(const JsonLineScanner& scanner)
{
    for (std::size_t field = 0; field < fieldCount; ++field) {
        const auto kind = scanner.kind(field);
        if (kind && *kind != JsonKind::null && *kind != expectedKind(field))
            return false;
    }
    return true;
}

std::optional<QString> text(const JsonLineScanner& scanner, std::size_t field)
{
    if (const auto value = scanner.string(field))
        return decodeUtf8(*value);
    return std::nullopt;
}

bool textIs(const JsonLineScanner& scanner, std::size_t field, std::string_view expected)
{
    const auto value = scanner.string(field);
    return value && *value == expected;
}

std::optional<QString> firstPresent(const JsonLineScanner& scanner, std::initializer_list<std::size_t> fields)
{
    for (const std::size_t field : fields) {
        if (auto value = text(scanner, field))
            return value;
    }
    return std::nullopt;
}

bool usableDirectory(const QString& path)
{
    return path.startsWith(u'/') && (path.size() <= 4095 || SessionText::characterCount(path) <= 4095);
}

void take(JsonlLogFacts& facts, const JsonLineScanner& line, const QString& stem,
          const AgentProvider& provider)
{
    if (line.boolean(isSidechain) == true)
        return;
    // CodeBuddy and Qoder name the session and its directory under other keys as well.
    const bool alternativeKeys = provider == AgentProvider::qoder || provider == AgentProvider::codeBuddy;
    const std::optional<QString> key =
        alternativeKeys ? firstPresent(line, {sessionId, session_id, dataSessionId, dataSession_id})
                        : text(line, sessionId);
    if (key && key->toLower() != stem.toLower())
        return;
    const bool topLevelKey = line.string(sessionId).has_value();
    if (key &&
        (textIs(line, type, "user") || textIs(line, type, "assistant") || textIs(line, type, "system"))) {
        const std::optional<QString> directory =
            alternativeKeys ? firstPresent(line, {cwd, workspace, dataCwd, dataWorkspace}) : text(line, cwd);
        if (directory && usableDirectory(*directory))
            facts.workingDirectory = directory;
    }
    if (topLevelKey && textIs(line, type, "custom-title")) {
        if (const auto custom = Files::label(text(line, customTitle)))
            facts.title = custom;
    }
    if (provider == AgentProvider::qwenCode && textIs(line, type, "system") &&
        textIs(line, subtype, "custom_title") && topLevelKey) {
        if (const auto custom = Files::label(text(line, payloadCustomTitle)))
            facts.title = custom;
        return;
    }
    if (!facts.title && textIs(line, type, "summary"))
        facts.title = Files::label(text(line, summary));
}

} // namespace

JsonLineScanner JsonlLogFacts::lineScanner()
{
    std::vector<JsonFieldPath> fields(fieldCount);
    fields[type] = {"type"};
    fields[sessionId] = {"sessionId"};
    fields[session_id] = {"session_id"};
    fields[data] = {"data"};
    fields[dataSessionId] = {"data", "sessionId"};
    fields[dataSession_id] = {"data", "session_id"};
    fields[dataCwd] = {"data", "cwd"};
    fields[dataWorkspace] = {"data", "workspace"};
    fields[cwd] = {"cwd"};
    fields[workspace] = {"workspace"};
    fields[customTitle] = {"customTitle"};
    fields[summary] = {"summary"};
    fields[isSidechain] = {"isSidechain"};
    fields[subtype] = {"subtype"};
    fields[systemPayload] = {"systemPayload"};
    fields[payloadCustomTitle] = {"systemPayload", "customTitle"};
    return JsonLineScanner(std::move(fields));
}

JsonlLogFacts JsonlLogFacts::parse(JsonLineScanner& scanner, const QByteArray& content, const QString& stem,
                                   const AgentProvider& provider)
{
    JsonlLogFacts facts;
    std::string_view rest(content.constData(), static_cast<std::size_t>(content.size()));
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        // Only an object can be a line of the log; anything else is passed over unscanned.
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string_view::npos || line[first] != '{')
            continue;
        if (scanner.scan(line) == JsonKind::object && wellTyped(scanner))
            take(facts, scanner, stem, provider);
    }
    return facts;
}

} // namespace ferrolune
