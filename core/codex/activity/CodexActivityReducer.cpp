/*
 * Reduces the lines of one session log to a phase, a turn, its run times and a model, then renders
 * them as a snapshot for a given time. A line is scanned once, filtered by record type, time and
 * thread, and passed on as either a turn context or an event. Events move the state between
 * running and ended and set how long that evidence lasts; turn contexts supply just the model.
 * Event times may not go backwards, and a turn remembered as ended is not reopened. Lines must
 * arrive in log order, since they all change the same state.
 */
#include "core/codex/activity/CodexActivityReducer.h"

#include "core/json/InternetDateTime.h"
#include "core/json/JsonLineScanner.h"
#include "core/json/Utf8Text.h"
#include "core/localization/LuneL.h"
#include "core/model/FutureTolerance.h"
#include "core/sessions/common/SessionText.h"

#include <algorithm>
#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

// Indices into lineFields.
namespace field {
// The order must match lineFields entry for entry, because the scanner is asked by position: an
// entry added to one list alone shifts the fields after it.
enum : std::size_t
{
    type,
    timestamp,
    payload,
    threadID,
    turnID,
    model,
    eventType,
    item,
    itemType,
    startedAtMs,
    completedAtMs,
};
} // namespace field

// The fields of a line the reducer reads.
const std::vector<JsonFieldPath> lineFields{
    {"type"},
    {"timestamp"},
    {"payload"},
    {"payload", "thread_id"},
    {"payload", "turn_id"},
    {"payload", "model"},
    {"payload", "type"},
    {"payload", "item"},
    {"payload", "item", "type"},
    {"payload", "started_at_ms"},
    {"payload", "completed_at_ms"},
};

constexpr std::array<std::string_view, 7> itemKinds{"AgentMessage",       "Reasoning",  "McpToolCall",
                                                    "CommandExecution",   "FileChange", "DynamicToolCall",
                                                    "CollabAgentToolCall"};
// The kinds that may prove a turn is running without its start having been seen; the others in
// itemKinds count just for a turn already started.
constexpr std::array<std::string_view, 4> toolKinds{"McpToolCall", "CommandExecution", "FileChange",
                                                    "DynamicToolCall"};

template <std::size_t N> bool isOneOf(std::string_view value, const std::array<std::string_view, N>& values)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

bool isAscii(std::string_view text)
{
    // The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass
    // as ASCII.
    return std::all_of(text.begin(), text.end(),
                       [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

char lowerAscii(char byte)
{
    return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
}

bool equalIgnoringCase(std::string_view text, const QString& expected)
{
    // When both sides are ASCII, one byte is one character, so lengths and bytes compare directly
    // without building a QString. Anything else is decoded and compared by Qt.
    if (isAscii(text) &&
        std::all_of(expected.begin(), expected.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        if (text.size() != static_cast<std::size_t>(expected.size()))
            return false;
        for (std::size_t index = 0; index < text.size(); ++index) {
            if (lowerAscii(text[index]) !=
                lowerAscii(static_cast<char>(expected.at(static_cast<qsizetype>(index)).unicode())))
                return false;
        }
        return true;
    }
    return decodeUtf8(text).compare(expected, Qt::CaseInsensitive) == 0;
}

QString qstring(std::string_view text)
{
    return decodeUtf8(text);
}

} // namespace

// The scan of one line; one scanner per thread keeps its buffers between lines.
class CodexActivityReducer::Line
{
public:
    explicit Line(std::string_view text) : m_kind(scanner().scan(text)) {}

    bool isObject() const { return m_kind == JsonKind::object; }
    std::optional<std::string_view> string(std::size_t index) const { return scanner().string(index); }
    std::optional<double> number(std::size_t index) const { return scanner().number(index); }
    bool isObject(std::size_t index) const { return scanner().kind(index) == JsonKind::object; }

private:
    static JsonLineScanner& scanner()
    {
        // The accessors of Line read this shared scanner, so a Line is usable until the next one
        // is made on the same thread. Values kept longer are copied out of their views.
        thread_local JsonLineScanner lineScanner(lineFields);
        return lineScanner;
    }

    std::optional<JsonKind> m_kind;
};

CodexActivityReducer::CodexActivityReducer() : m_label(LuneL(u"尚无近期活动证据"_s)) {}

void CodexActivityReducer::consume(std::string_view text, const QString& expectedThreadID)
{
    const Line line(text);
    // Dropping the state also drops the last event time, so the next usable event is accepted
    // whatever its date.
    if (!line.isObject()) {
        invalidate();
        return;
    }
    const auto recordType = line.string(field::type);
    const bool isEvent = recordType == "event_msg";
    if ((!isEvent && recordType != "turn_context") || !line.isObject(field::payload))
        return;
    if (isEvent) {
        const auto kind = line.string(field::eventType);
        if (!kind || (kind != "task_started" && kind != "item_completed" && kind != "task_complete" &&
                      kind != "turn_aborted"))
            return;
    }
    const auto time = line.string(field::timestamp);
    const auto at = time ? InternetDateTime::parse(*time) : std::nullopt;
    if (!at)
        return;
    // The thread id is optional: a line without one is taken as belonging to this log, while one
    // naming another thread is dropped.
    if (const auto thread = line.string(field::threadID);
        thread && !equalIgnoringCase(*thread, expectedThreadID))
        return;
    if (isEvent)
        consumeEvent(line, *at);
    else
        consumeTurnContext(line, *at);
}

void CodexActivityReducer::consumeTurnContext(const Line& line, Instant at)
{
    const auto turn = line.string(field::turnID);
    const auto name = line.string(field::model);
    if (!turn || turn->empty() || !name || name->empty())
        return;
    // A context dated earlier than the one held is ignored; one with an equal time replaces it.
    if (m_modelContext && at < m_modelContext->at)
        return;
    if (isTerminated(*turn))
        return;
    // The model name is shown to the user, so an overlong one or one with control or format
    // characters is refused, leaving the former context in place.
    const QString modelName = qstring(*name);
    if (SessionText::characterCount(modelName) > maximumModelCharacters ||
        SessionText::holdsControlOrFormat(modelName))
        return;
    m_modelContext = ModelContext{std::string(*turn), modelName, at};
}

void CodexActivityReducer::consumeEvent(const Line& line, Instant at)
{
    // Equal times pass, so several events written with the same timestamp all count in log order.
    if (m_eventAt && at < *m_eventAt)
        return;
    // Late lines of an ended turn stop here; otherwise an item logged after task_complete would
    // show the turn running again.
    const auto turn = line.string(field::turnID);
    if (!turn || isTerminated(*turn))
        return;
    const std::string_view kind = *line.string(field::eventType);
    if (kind == "task_started") {
        // A repeated start of the same turn keeps the first start time: starts at 100 and 130
        // leave the run beginning at 100. A turn known just from a tool has no start time yet and
        // receives it here.
        if (!m_turnID || *m_turnID != *turn || !m_runStartedAt) {
            m_runStartedAt = at;
            m_runEndedAt.reset();
        }
        m_phase = SessionPhase::running;
        m_turnID = std::string(*turn);
        m_hasStart = true;
        m_label = LuneL(u"Codex 已开始本轮工作"_s);
        m_leaseSeconds = startedLeaseSeconds;
        m_eventAt = at;
    } else if (kind == "item_completed") {
        const auto itemKind = line.string(field::itemType);
        if (!itemKind || !isOneOf(*itemKind, itemKinds))
            return;
        const bool same = sameTurn(*turn);
        // Without a seen start, an item counts when it is a tool with valid times that finished
        // close to its record's time. A completed_at_ms of 1700000003000 is 1700000003 s; against
        // a record at 1700000000 s the gap of 3 s passes, while a gap of exactly 5 s does not.
        if (!same) {
            const auto started = line.number(field::startedAtMs);
            const auto completed = line.number(field::completedAtMs);
            const bool timedTool = isOneOf(*itemKind, toolKinds) && started && completed && *started > 0 &&
                                   *started <= *completed;
            const bool recent = timedTool && std::abs(*completed / 1000 - unixFromInstant(at)) <
                                                 toolCompletionToleranceSeconds;
            // Either no turn is known, or this same turn was itself inferred from an earlier tool.
            // After another turn has started or ended, a new turn has to wait for its
            // task_started.
            const bool unstartedTurn =
                !m_turnID || (!m_hasStart && m_phase == SessionPhase::running && *m_turnID == *turn);
            if (!recent || !unstartedTurn)
                return;
        }
        m_phase = SessionPhase::running;
        m_turnID = std::string(*turn);
        m_eventAt = at;
        // Inferred activity is weaker evidence and holds for 15 s instead of 60 s. m_hasStart
        // stays false, so later tools of that turn must pass the same test again.
        m_leaseSeconds = same ? startedLeaseSeconds : toolLeaseSeconds;
        m_label = same ? LuneL(u"Codex 本轮有新活动"_s) : LuneL(u"Codex 刚完成工具操作"_s);
    } else {
        consumeEnd(kind == "task_complete", *turn, at);
    }
}

void CodexActivityReducer::consumeEnd(bool completed, std::string_view turn, Instant at)
{
    // The end of a turn other than the current one is ignored and not remembered. With no turn
    // known, the end is accepted, and the run then has an end time without a start.
    if (m_turnID && *m_turnID != turn)
        return;
    m_terminatedTurns.emplace_back(turn);
    // The oldest ended turn goes first: adding a 129th drops the first, which bounds memory for
    // long logs.
    while (m_terminatedTurns.size() > maximumTerminatedTurns)
        m_terminatedTurns.pop_front();
    m_runEndedAt = at;
    m_phase = SessionPhase::turnEnded;
    m_turnID = std::string(turn);
    m_hasStart = false;
    m_eventAt = at;
    m_label = completed ? LuneL(u"Codex 已结束本轮工作"_s) : LuneL(u"Codex 本轮已中止"_s);
}

bool CodexActivityReducer::isTerminated(std::string_view turn) const
{
    return std::find(m_terminatedTurns.begin(), m_terminatedTurns.end(), turn) != m_terminatedTurns.end();
}

bool CodexActivityReducer::sameTurn(std::string_view turn) const
{
    return m_hasStart && m_phase == SessionPhase::running && m_turnID == turn;
}

CodexActivitySnapshot CodexActivityReducer::snapshot(Instant now) const
{
    // The lease counts from the last event, not from the time of reading. A start at 100 expires
    // at 160, an inferred tool at 115 and an ended turn at 220, however often a snapshot is taken.
    const double lease =
        m_phase == SessionPhase::running ? m_leaseSeconds : CodexActivitySnapshot::settledLeaseSeconds;
    // A context written ahead of its turn's start is held back until that turn becomes current, so
    // the model of the next turn does not appear on the previous one. With no turn known, any held
    // model qualifies unless it is dated too far ahead.
    const bool validModel = m_modelContext && (!m_turnID || m_modelContext->turn == *m_turnID) &&
                            m_modelContext->at <= now + futureTolerance;
    CodexActivitySnapshot snapshot = CodexActivitySnapshot::make({
        .phase = m_phase,
        .lastActivityAt = m_eventAt,
        .observedAt = now,
        .evidenceLabel = m_label,
        .model = validModel ? std::optional(m_modelContext->model) : std::nullopt,
        .modelReportedAt = validModel ? std::optional(m_modelContext->at) : std::nullopt,
        .expiresAt = m_eventAt ? std::optional(*m_eventAt + lease) : std::nullopt,
        .runStartedAt = m_runStartedAt,
        .runEndedAt = m_runEndedAt,
        .runtimeObservedAt = std::nullopt,
        .turnID = m_turnID ? std::optional(qstring(*m_turnID)) : std::nullopt,
    });
    // The last event's window is the snapshot's own: outside it, the phase is not confirmed.
    if (!snapshot.isFresh(now)) {
        snapshot.phase = SessionPhase::unknown;
        snapshot.evidenceLabel = LuneL(u"近期活动尚未确认"_s);
    }
    return snapshot;
}

// The ended turns are kept on purpose: a later line naming one of them is still refused. The lease
// needs no reset, as each event that sets the phase to running sets it too.
void CodexActivityReducer::invalidate()
{
    m_phase = SessionPhase::unknown;
    m_eventAt.reset();
    m_turnID.reset();
    m_runStartedAt.reset();
    m_runEndedAt.reset();
    m_modelContext.reset();
    m_hasStart = false;
    m_label = LuneL(u"活动信息暂不可用"_s);
}

} // namespace ferrolune
