/*
 * Keeps a reduced copy of one conversation's state and moves it forward by revisions. A snapshot
 * replaces the copy, while a patch list applies only to the exact revision held and is worked out
 * on a separate copy first. Patches to known members outside the projection are skipped, and
 * unknown targets are refused. Both routes end in one commit that checks the size and stores state
 * and revision together. A failure anywhere clears both, after which patches are refused until a
 * new snapshot arrives.
 */
#include "core/codex/ipc/CodexIPCRuntimeProjection.h"

#include "core/codex/ipc/CodexIPCError.h"
#include "core/codex/ipc/CodexIPCProjectionParser.h"

#include <QSet>
#include <cmath>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

[[noreturn]] void fail(CodexIPCError::Case reason)
{
    throw CodexIPCError(reason);
}

using Operation = CodexIPCRuntimeProjection::Operation;

// First components whose patches are accepted at any depth without being applied, unless
// keepState() also selects the path. A name absent from both makes the whole change unsupported,
// so this list decides which changes cost the held state.
const QSet<QString> stateMembers{
    u"agentNickname"_s,
    u"createdAt"_s,
    u"currentPermissions"_s,
    u"cwd"_s,
    u"daybreakEnabled"_s,
    u"environmentSelectionEvidence"_s,
    u"environments"_s,
    u"forkedFromId"_s,
    u"gitInfo"_s,
    u"hasUnreadTurn"_s,
    u"historyMode"_s,
    u"latestCollaborationMode"_s,
    u"latestReasoningEffort"_s,
    u"latestThreadSettings"_s,
    u"latestTokenUsageInfo"_s,
    u"mode"_s,
    u"modelProvider"_s,
    u"originator"_s,
    u"paginatedHistory"_s,
    u"parentThreadId"_s,
    u"previousTurnModel"_s,
    u"projectlessOutputDirectory"_s,
    u"recencyAt"_s,
    u"requests"_s,
    u"resumeState"_s,
    u"rolloutPath"_s,
    u"sessionId"_s,
    u"shellEnvironmentPolicy"_s,
    u"source"_s,
    u"threadGoal"_s,
    u"threadGoalResumeConfirmation"_s,
    u"threadSource"_s,
    u"threadStartKind"_s,
    u"title"_s,
    u"turnsPagination"_s,
    u"unreadMessageCount"_s,
    u"updatedAt"_s,
    u"workspaceBrowserRoot"_s,
    u"workspaceKind"_s,
};

// The same kind of list for members of a turn, used for turns in the plain list and in the
// history. Members that keepTurn() keeps pass without being listed here.
const QSet<QString> turnMembers{
    u"items"_s,
    u"completedItemIds"_s,
    u"agentMessageCompletedAtMsById"_s,
    u"params"_s,
    u"error"_s,
    u"diff"_s,
    u"hookRuns"_s,
    u"aeonAssistantMessageStartedAtMsById"_s,
    u"commandExecutionStartedAtMsById"_s,
    u"finalAssistantStartedAtMs"_s,
    u"firstTurnWorkItemStartedAtMs"_s,
    u"itemsPagination"_s,
    u"interruptedCommandExecutionItemIds"_s,
};

bool isWhole(double value)
{
    // Infinity equals its own truncation, so finiteness needs its own test.
    return std::isfinite(value) && std::trunc(value) == value;
}

std::optional<Operation> operation(const IPCValue* value)
{
    const auto name = value ? value->string() : std::nullopt;
    if (name == u"add"_s)
        return Operation::add;
    if (name == u"replace"_s)
        return Operation::replace;
    if (name == u"remove"_s)
        return Operation::remove;
    return std::nullopt;
}

// A state belongs to the conversation it is applied to and to this machine's host.
bool belongs(const IPCValue& state, const QString& threadID)
{
    const IPCValue* id = state[u"id"_s];
    const IPCValue* host = state[u"hostId"_s];
    // A missing or non-string member compares unequal, so it fails the test like a wrong one.
    return id && id->string() == threadID && host && host->string() == u"local"_s;
}

// An array index: a decimal integer with an optional sign, at least 0. Values beyond any array
// saturate, so they stay out of range.
std::size_t arrayIndex(QStringView component)
{
    bool negative = false;
    if (component.startsWith(u'+') || component.startsWith(u'-')) {
        negative = component.front() == u'-';
        component = component.mid(1);
    }
    if (component.isEmpty())
        fail(CodexIPCError::Case::malformed);
    std::size_t index = 0;
    for (const QChar digit : component) {
        if (digit < u'0' || digit > u'9')
            fail(CodexIPCError::Case::malformed);
        // Capping at 2 to the power 40 after each digit keeps the next multiplication by ten
        // within 64 bits, however long the text is.
        index = std::min<std::size_t>(index * 10 + (digit.unicode() - u'0'), 1ULL << 40);
    }
    // "-0" passes as 0, while "-1" is malformed.
    if (negative && index != 0)
        fail(CodexIPCError::Case::malformed);
    return index;
}

// Walks one path component per call and changes the value in place. Containers along the way must
// exist already; none are created.
void mutateAt(IPCValue& target, const QStringList& path, qsizetype at, Operation op, const IPCValue& value)
{
    // An empty path addresses the whole value, which can be replaced but not removed.
    if (at == path.size()) {
        if (op == Operation::remove)
            fail(CodexIPCError::Case::unsupported);
        target = value;
        return;
    }
    const bool last = at + 1 == path.size();
    if (IPCValue::Array* elements = target.mutableArray()) {
        const std::size_t index = arrayIndex(path.at(at));
        // Clamped so that the iterator stays within the array even for a huge index; the range
        // checks below decide whether it is used.
        const auto position =
            elements->begin() + static_cast<std::ptrdiff_t>(std::min(index, elements->size()));
        // Adding may also point just past the end. For two elements, add at 2 appends and add at 3
        // is unsupported, while replace or remove at 2 is unsupported too.
        if (last && op == Operation::add) {
            if (index > elements->size())
                fail(CodexIPCError::Case::unsupported);
            elements->insert(position, value);
            return;
        }
        if (index >= elements->size())
            fail(CodexIPCError::Case::unsupported);
        if (!last)
            mutateAt(*position, path, at + 1, op, value);
        else if (op == Operation::replace)
            *position = value;
        else
            elements->erase(position);
        return;
    }
    if (IPCValue::Object* members = target.mutableObject()) {
        const QString& key = path.at(at);
        // On an object, add and replace do the same thing, and removing an absent key passes
        // without an error.
        if (last) {
            if (op == Operation::remove)
                members->erase(key);
            else
                members->insert_or_assign(key, value);
            return;
        }
        const auto member = members->find(key);
        if (member == members->end())
            fail(CodexIPCError::Case::unsupported);
        mutateAt(member->second, path, at + 1, op, value);
        return;
    }
    fail(CodexIPCError::Case::unsupported);
}

// Counts the UTF-8 bytes without converting the text: "é" counts 2 and a surrogate pair counts 4.
// A lone surrogate counts 3, the size of the replacement character.
std::int64_t utf8Length(QStringView text)
{
    std::int64_t bytes = 0;
    for (qsizetype index = 0; index < text.size(); ++index) {
        const char16_t unit = text.at(index).unicode();
        if (unit < 0x80)
            bytes += 1;
        else if (unit < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(unit) && index + 1 < text.size() &&
                 text.at(index + 1).isLowSurrogate()) {
            bytes += 4;
            ++index;
        } else
            bytes += 3;
    }
    return bytes;
}

} // namespace

void CodexIPCRuntimeProjection::reset()
{
    m_state.reset();
    m_revision.reset();
}

// Any exception leaves the projection empty, because a change that was not applied makes the held
// state stale. Callers that catch the error need a new snapshot before patches work again.
bool CodexIPCRuntimeProjection::apply(const IPCValue& change, const QString& threadID)
{
    try {
        return applyChecked(change, threadID);
    } catch (...) {
        reset();
        throw;
    }
}

bool CodexIPCRuntimeProjection::applyChecked(const IPCValue& change, const QString& threadID)
{
    const IPCValue* revisionValue = change[u"revision"_s];
    const auto revision = revisionValue ? revisionValue->number() : std::nullopt;
    if (!revision || !isWhole(*revision) || *revision < 0 || *revision > largestRevision)
        fail(CodexIPCError::Case::malformed);
    const IPCValue* typeValue = change[u"type"_s];
    const auto type = typeValue ? typeValue->string() : std::nullopt;
    if (type == u"snapshot"_s) {
        const IPCValue* state = change[u"conversationState"_s];
        if (!state || !belongs(*state, threadID))
            fail(CodexIPCError::Case::malformed);
        // A snapshot is not compared with the revision held, so it can also move the revision
        // backwards.
        commit(*state, *revision);
        return true;
    }
    if (type != u"patches"_s)
        fail(CodexIPCError::Case::unsupported);

    const IPCValue* base = change[u"baseRevision"_s];
    const IPCValue* patchList = change[u"patches"_s];
    const IPCValue::Array* patches = patchList ? patchList->array() : nullptr;
    // With revision 7 held, a change from 7 to 9 is accepted, while a base of 6 or a new revision
    // of 7 is a gap. Patches before any snapshot end here too.
    if (!m_state || !m_revision || !base || base->number() != m_revision || *revision <= *m_revision ||
        !patches)
        fail(CodexIPCError::Case::revisionGap);
    // Patches build on one another in this copy, and the held state stays as it is until the
    // result has passed the checks in commit().
    IPCValue working = *m_state;
    bool changed = false;
    for (const IPCValue& patch : *patches) {
        const auto op = operation(patch[u"op"_s]);
        const IPCValue* pathValue = patch[u"path"_s];
        const IPCValue::Array* elements = pathValue ? pathValue->array() : nullptr;
        if (!op || !elements)
            fail(CodexIPCError::Case::unsupported);
        QStringList path;
        for (const IPCValue& element : *elements) {
            const auto component = CodexIPCProjectionParser::pathComponent(element);
            if (!component)
                fail(CodexIPCError::Case::malformed);
            path.append(*component);
        }
        // Recognition comes before the projection test, so an unknown target stops the change
        // instead of being skipped silently.
        if (!recognized(path))
            fail(CodexIPCError::Case::unsupported);
        // The parser does not retain the value of such a patch, so there is nothing to apply.
        if (!CodexIPCProjectionParser::keepState(path))
            continue;
        const IPCValue* value = patch[u"value"_s];
        // A patch without a value writes null; for a removal the value is not used.
        mutate(working, path, *op, value ? *value : IPCValue());
        changed = true;
    }
    // Checked again because a patch can replace the id, the host or the whole state.
    if (!belongs(working, threadID))
        fail(CodexIPCError::Case::malformed);
    commit(std::move(working), *revision);
    // False means that no patch touched the projection, yet the revision has advanced, which the
    // next change's base relies on.
    return changed;
}

void CodexIPCRuntimeProjection::commit(IPCValue state, double revision)
{
    // Measured before either member is assigned, so an oversized state is never stored.
    if (cost(state) > largestCost)
        fail(CodexIPCError::Case::limit);
    m_state = std::move(state);
    m_revision = revision;
}

void CodexIPCRuntimeProjection::mutate(IPCValue& target, const QStringList& path, Operation operation,
                                       const IPCValue& value)
{
    mutateAt(target, path, 0, operation, value);
}

// Adds a fixed charge per value, containers included, to the UTF-8 length of strings and keys.
// {"id":"ab"} costs two fixed charges plus 4 bytes.
std::int64_t CodexIPCRuntimeProjection::cost(const IPCValue& value)
{
    std::int64_t total = costPerValue;
    if (const auto text = value.string()) {
        total += utf8Length(*text);
    } else if (const IPCValue::Array* elements = value.array()) {
        for (const IPCValue& element : *elements)
            total += cost(element);
    } else if (const IPCValue::Object* members = value.object()) {
        for (const auto& [key, member] : *members)
            total += utf8Length(key) + cost(member);
    }
    return total;
}

bool CodexIPCRuntimeProjection::recognized(const QStringList& path)
{
    // An empty path is accepted because it addresses the whole state. Testing keepState() here
    // means that each projected path is recognized without being listed again.
    if (path.isEmpty() || CodexIPCProjectionParser::keepState(path) || stateMembers.contains(path.first()))
        return true;
    if (path.size() >= 3 && path.first() == u"turns")
        return turnMembers.contains(path.at(2));
    if (path.size() >= 3 && path.first() == u"turnHistory" && path.at(1) == u"history") {
        // Shorter paths, down to a whole entity, were accepted by keepState() above, so only
        // members inside an entity are left to judge.
        if (path.at(2) == u"entitiesByKey")
            return path.size() >= 5 && turnMembers.contains(path.at(4));
        return path.at(2) == u"isComplete" || path.at(2) == u"generation" || path.at(2) == u"islands";
    }
    return false;
}

} // namespace ferrolune
