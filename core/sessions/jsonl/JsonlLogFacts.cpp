/*
 * Turns the sampled bytes of a JSONL log into the facts kept about its session. parse finds the
 * lines that open a JSON object and has the scanner pull out the fields laid down by lineScanner.
 * Lines whose fields pass wellTyped go on to take, which folds them into the facts in log order,
 * so a later line can override an earlier one. The scanner holds one line at a time: everything
 * wanted from a line must be taken before the next scan.
 */
#include "core/sessions/jsonl/JsonlLogFacts.h"

#include "core/json/Utf8Text.h"
#include "core/sessions/common/LocalDirectoryFiles.h"
#include "core/sessions/common/PromptTitle.h"
#include "core/sessions/common/SessionText.h"

#include <array>
#include <initializer_list>

namespace ferrolune {

namespace {

using Files = LocalDirectoryFiles;

// The fields a line is read for, and the kind each must have when present and not null.
enum Field : std::size_t
{
    // The order of these values matters: wellTyped checks those before messageContent and exempts
    // it and those after it.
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
    // Read only for the first prompt: of any kind without spoiling the line.
    messageContent,
    isMeta,
    teamName,
    // Sizes the path table in lineScanner, so it must stay last.
    fieldCount
};

// A new field placed before messageContent needs a case here unless it holds a string.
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
    for (std::size_t field = 0; field < messageContent; ++field) {
        const auto kind = scanner.kind(field);
        // An absent or null field passes: {"cwd": null} is accepted, while {"cwd": 5} costs the
        // line everything else it says.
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

// The order of the list is the order of preference. The test is on presence, so an empty string
// ends the search as well.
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
    // A path of at most 4095 UTF-16 units passes without being counted by characters. One of 4096
    // units still passes if characterCount gives 4095 or less.
    return path.startsWith(u'/') && (path.size() <= 4095 || SessionText::characterCount(path) <= 4095);
}

void take(JsonlLogFacts& facts, const JsonLineScanner& line, const QString& stem,
          const AgentProvider& provider)
{
    // An absent or null flag does not compare equal to true, so such a line is kept.
    if (line.boolean(isSidechain) == true)
        return;
    // CodeBuddy and Qoder name the session and its directory under other keys as well.
    const bool alternativeKeys = provider == AgentProvider::qoder || provider == AgentProvider::codeBuddy;
    const std::optional<QString> key =
        alternativeKeys ? firstPresent(line, {sessionId, session_id, dataSessionId, dataSession_id})
                        : text(line, sessionId);
    // Letter case is ignored, as a UUID may be written either way. A line without any key goes on,
    // but can set neither the directory nor the prompt below.
    if (key && key->toLower() != stem.toLower())
        return;
    // With alternative keys, key may come from another field, so the title code is told separately
    // whether sessionId itself was there.
    const bool topLevelKey = line.string(sessionId).has_value();
    if (key &&
        (textIs(line, type, "user") || textIs(line, type, "assistant") || textIs(line, type, "system"))) {
        const std::optional<QString> directory =
            alternativeKeys ? firstPresent(line, {cwd, workspace, dataCwd, dataWorkspace}) : text(line, cwd);
        // The last usable directory wins: "/a" followed by "/b" leaves "/b", and a relative path
        // after that changes nothing.
        if (directory && usableDirectory(*directory))
            facts.workingDirectory = directory;
    }
    // topLevelKey guarantees that key holds a value here, since Qwen Code lines take their key
    // from sessionId alone.
    if (provider == AgentProvider::qwenCode && textIs(line, type, "system") &&
        textIs(line, subtype, "custom_title") && topLevelKey) {
        facts.titles.retitle(*key, text(line, payloadCustomTitle));
        return;
    }
    SessionLogTitle::Line said;
    said.type = line.string(type).value_or(std::string_view());
    said.session = key;
    said.topLevelSession = topLevelKey;
    said.meta = line.boolean(isMeta) == true;
    said.team = line.string(teamName).value_or(std::string_view()).size() > 0;
    said.customTitle = text(line, customTitle);
    said.summary = text(line, summary);
    // The prompt is decoded only while the titles still want one, which spares the long message
    // texts of later lines.
    if (key && said.type == "user" && facts.titles.wantsPrompt(*key)) {
        if (const auto content = text(line, messageContent))
            said.prompt.append(*content);
        // Content may be one string or a list of parts; whichever form the line has ends up in the
        // same prompt.
        for (const std::string_view part : line.textParts(messageContent))
            said.prompt.append(decodeUtf8(part));
    }
    facts.titles.take(said);
}

} // namespace

JsonLineScanner JsonlLogFacts::lineScanner()
{
    std::vector<JsonFieldPath> fields(fieldCount);
    fields[type] = {"type"};
    fields[sessionId] = {"sessionId"};
    fields[session_id] = {"session_id"};
    // data, like systemPayload below, is asked for itself only so that wellTyped can reject a line
    // where it is not an object.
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
    fields[messageContent] = {"message", "content"};
    fields[isMeta] = {"isMeta"};
    fields[teamName] = {"teamName"};
    JsonLineScanner scanner(std::move(fields));
    // Without this, textParts in take would have no parts of the message content to return.
    scanner.collectTextParts(messageContent);
    return scanner;
}

JsonlLogFacts JsonlLogFacts::parse(JsonLineScanner& scanner, const QByteArray& content, const QString& stem,
                                   const AgentProvider& provider)
{
    JsonlLogFacts facts;
    // A view into content, not a copy; the lines handed to the scanner are slices of it.
    const std::string_view bytes(content.constData(), static_cast<std::size_t>(content.size()));
    const auto blank = [](std::string_view lines) {
        return lines.find_first_not_of(" \t\r\n") == lines.npos;
    };
    // Only a line whose first byte after blanks opens an object can matter: each is found by
    // looking for its brace, so lines that are no JSON cost no more than a search through them.
    for (std::size_t from = 0; from < bytes.size();) {
        const std::size_t brace = bytes.find('{', from);
        if (brace == std::string_view::npos) {
            // No object follows, so the rest can only be blank or unread.
            facts.unreadLines = facts.unreadLines || !blank(bytes.substr(from));
            break;
        }
        const std::size_t newline = bytes.rfind('\n', brace);
        // A newline before from ends a line already handled, so the line then starts at from. In
        // "x\n{}\n" the brace is at 2 and the newline at 1, so start is 2 and the skipped "x" sets
        // unreadLines.
        const std::size_t start = newline == std::string_view::npos || newline < from ? from : newline + 1;
        facts.unreadLines = facts.unreadLines || !blank(bytes.substr(from, start - from));
        std::size_t end = bytes.find('\n', brace);
        if (end == std::string_view::npos)
            end = bytes.size();
        // Moved on before any check below can skip the line, so that a rejected line is not found
        // again.
        from = end + 1;
        // The JSON parser passes over a byte-order mark before the blanks.
        std::string_view before = bytes.substr(start, brace - start);
        if (before.starts_with("\xEF\xBB\xBF"))
            before.remove_prefix(3);
        // Text before the brace, as in [{"a":1}], means the line is not an object by itself, so
        // the whole line is passed over.
        if (before.find_first_not_of(" \t\r") != std::string_view::npos) {
            facts.unreadLines = true;
            continue;
        }
        if (scanner.scan(bytes.substr(start, end - start)) == JsonKind::object && wellTyped(scanner))
            take(facts, scanner, stem, provider);
        else
            facts.unreadLines = true;
    }
    return facts;
}

} // namespace ferrolune
