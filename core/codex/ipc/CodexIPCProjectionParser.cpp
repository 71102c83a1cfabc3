/*
 * Parses JSON with a byte-driven state machine that can stop and resume at any chunk boundary. The
 * lexer state m_lex is 0 between tokens, 1 inside a string and 2 inside a number or literal; a
 * stack of open containers holds the grammar state and the partly built values. Each value's path
 * is worked out before it is stored, and a path outside the projection is checked but not stored.
 * Retained text and counted values are charged against fixed limits while parsing, so an oversized
 * frame fails before it is complete.
 */
#include "core/codex/ipc/CodexIPCProjectionParser.h"

#include "core/codex/ipc/CodexIPCError.h"
#include "core/json/JsonNumberToken.h"
#include "core/json/JsonText.h"
#include "core/json/Utf8Text.h"

#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

[[noreturn]] void fail(CodexIPCError::Case reason)
{
    throw CodexIPCError(reason);
}

bool isWhitespace(char byte)
{
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
}

bool isHexDigit(unsigned char byte)
{
    return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'f') || (byte >= 'A' && byte <= 'F');
}

// A decimal integer with an optional sign.
bool isSignedDecimal(QStringView text)
{
    if (text.startsWith(u'+') || text.startsWith(u'-'))
        text = text.mid(1);
    if (text.isEmpty())
        return false;
    for (const QChar character : text) {
        if (character < u'0' || character > u'9')
            return false;
    }
    return true;
}

bool isOneOf(const QString& text, std::initializer_list<QStringView> names)
{
    for (const QStringView name : names) {
        if (text == name)
            return true;
    }
    return false;
}

// Whether `path` begins with `prefix`, component by component.
bool startsWith(const QStringList& path, std::initializer_list<QStringView> prefix)
{
    if (path.size() < static_cast<qsizetype>(prefix.size()))
        return false;
    qsizetype index = 0;
    for (const QStringView component : prefix) {
        if (path.at(index++) != component)
            return false;
    }
    return true;
}

} // namespace

void CodexIPCProjectionParser::feed(QByteArrayView chunk)
{
    // Written as a subtraction so that it cannot overflow: m_inputBytes never exceeds the maximum.
    if (chunk.size() > maximumInputBytes - m_inputBytes)
        fail(CodexIPCError::Case::limit);
    m_inputBytes += chunk.size();
    const char* at = chunk.data();
    const char* const end = at + chunk.size();
    while (at < end) {
        // String bytes take the bulk path. Reaching the end means that the string goes on in the
        // next chunk; otherwise the closing quote is at hand and goes through consume().
        if (m_lex == 1) {
            at = scanString(at, end);
            if (at == end)
                break;
        }
        consume(*at++);
    }
}

IPCValue CodexIPCProjectionParser::finish()
{
    // A number or literal ends at the byte after it, and a top-level one such as 42 may have none,
    // so the end of input closes it here.
    if (m_lex == 2)
        finishPrimitive();
    // An unclosed string, an open container and input without any value all count as malformed.
    if (m_lex != 0 || !m_frames.empty() || !m_root)
        fail(CodexIPCError::Case::malformed);
    return *m_root;
}

// Validates string bytes up to the closing quote or the chunk's end, with the byte-by-byte
// rules, and buffers the run in one piece when the string is retained.
const char* CodexIPCProjectionParser::scanString(const char* from, const char* end)
{
    const auto* at = reinterpret_cast<const unsigned char*>(from);
    const auto* const stop = reinterpret_cast<const unsigned char*>(end);
    // Byte by byte, the failing byte is buffered (and the buffer's bound checked) before it is
    // judged.
    const auto refuse = [&](const unsigned char* failing) {
        const auto buffered =
            static_cast<std::size_t>(failing - reinterpret_cast<const unsigned char*>(from));
        // Limit wins over malformed when the bytes before the bad one already fill the buffer.
        // With 16,000 bytes buffered, a bad byte after 384 more reports limit, and after 383 it
        // reports malformed.
        if (m_retainToken && m_token.size() + buffered >= maximumRetainedToken)
            fail(CodexIPCError::Case::limit);
        fail(CodexIPCError::Case::malformed);
    };
    while (at < stop) {
        const unsigned char byte = *at;
        // The states left over from earlier bytes are tested first, so a quote after a backslash
        // is not taken as the end of the string. They are members because a chunk may end inside
        // an escape or a UTF-8 sequence.
        if (m_unicodeDigits > 0) {
            if (!isHexDigit(byte))
                refuse(at);
            --m_unicodeDigits;
        } else if (m_escaping) {
            m_escaping = false;
            // Zero is tested apart because strchr also matches the terminator of its string and
            // would accept it as an escape.
            if (byte == 'u')
                m_unicodeDigits = 4;
            else if (byte == 0 || !std::strchr("\"\\/bfnrt", byte))
                refuse(at);
        } else if (m_utf8Remaining > 0) {
            // Only the first continuation byte can have a narrowed range; the full range 0x80 to
            // 0xBF is restored for those after it. In E2 82 AC the lead sets two remaining bytes,
            // and 82 and AC count them down to zero.
            if (byte < m_utf8Min || byte > m_utf8Max)
                refuse(at);
            --m_utf8Remaining;
            m_utf8Min = 0x80;
            m_utf8Max = 0xBF;
        } else if (byte >= 0x80) {
            // C0 and C1 are left out because they could only start overlong forms. The narrowed
            // second bytes rule out the rest: overlong forms after E0 and F0, surrogates after ED,
            // and code points above U+10FFFF after F4.
            if (byte >= 0xC2 && byte <= 0xDF) {
                m_utf8Remaining = 1;
            } else if (byte >= 0xE0 && byte <= 0xEF) {
                m_utf8Remaining = 2;
                if (byte == 0xE0)
                    m_utf8Min = 0xA0;
                else if (byte == 0xED)
                    m_utf8Max = 0x9F;
            } else if (byte >= 0xF0 && byte <= 0xF4) {
                m_utf8Remaining = 3;
                if (byte == 0xF0)
                    m_utf8Min = 0x90;
                else if (byte == 0xF4)
                    m_utf8Max = 0x8F;
            } else {
                refuse(at);
            }
        } else if (byte == '\\') {
            m_escaping = true;
            m_tokenHasEscapes = true;
        } else if (byte == '"') {
            break;
        } else if (byte < 0x20) {
            refuse(at);
        } else {
            // The common case: a run of plain ASCII.
            ++at;
            while (at < stop && *at >= 0x20 && *at < 0x80 && *at != '"' && *at != '\\')
                ++at;
            continue;
        }
        ++at;
    }
    const auto* const scanned = reinterpret_cast<const char*>(at);
    // A dropped string is validated like any other but never buffered, so its length costs no
    // memory.
    if (m_retainToken) {
        const auto run = static_cast<std::size_t>(scanned - from);
        if (m_token.size() + run > maximumRetainedToken)
            fail(CodexIPCError::Case::limit);
        m_token.append(from, run);
    }
    return scanned;
}

// Advances the grammar by one byte. A container's stage is 0 when just opened, 1 after a key, 2
// after the colon, 3 after a complete value and 4 after a comma. For {"a":1} it goes 0, 1, 2, 3,
// and then the brace closes it.
void CodexIPCProjectionParser::consume(char byte)
{
    if (m_lex == 1) {
        // scanString hands over only the closing quote.
        if (m_retainToken) {
            if (m_token.size() >= maximumRetainedToken)
                fail(CodexIPCError::Case::limit);
            m_token.push_back(byte);
        }
        endString();
        return;
    }
    if (m_lex == 2) {
        // The delimiter ends the token but also has a meaning of its own, so it is consumed again
        // once m_lex is back to 0. Other bytes join the token and are judged with it in
        // finishPrimitive().
        if (isWhitespace(byte) || byte == ',' || byte == ']' || byte == '}') {
            finishPrimitive();
            consume(byte);
            return;
        }
        if (m_token.size() >= maximumPrimitiveToken)
            fail(CodexIPCError::Case::limit);
        m_token.push_back(byte);
        return;
    }
    if (isWhitespace(byte))
        return;
    Frame* const frame = m_frames.empty() ? nullptr : &m_frames.back();
    switch (byte) {
    case '"':
        // In an object a string at stage 0 or 4 can only be a key. Keys are buffered even in a
        // dropped object, so that their escapes are still checked and their length stays bounded.
        if (frame && !frame->isArray && (frame->stage == 0 || frame->stage == 4)) {
            m_stringIsKey = true;
            m_retainToken = true;
        } else {
            // The position is checked first, because valuePath() gives the right path only where a
            // value may stand.
            requireValue();
            m_stringIsKey = false;
            m_retainToken = keep(valuePath());
        }
        // The opening quote is stored too, which makes the finished token a complete JSON string
        // for the decoder.
        m_token.clear();
        if (m_retainToken)
            m_token.push_back('"');
        m_tokenHasEscapes = false;
        m_lex = 1;
        return;
    case ',':
        if (!frame || frame->stage != 3)
            fail(CodexIPCError::Case::malformed);
        frame->stage = 4;
        return;
    case ':':
        if (!frame || frame->isArray || frame->stage != 1)
            fail(CodexIPCError::Case::malformed);
        frame->stage = 2;
        return;
    case ']':
    case '}': {
        // Stage 4 is not accepted, so a trailing comma as in [1,] fails, while an empty container
        // closes at stage 0.
        if (!frame || frame->isArray != (byte == ']') || (frame->stage != 0 && frame->stage != 3))
            fail(CodexIPCError::Case::malformed);
        // Moved out before the pop, which destroys the frame. The pop must come before append(),
        // which files the value under the container then on top, here the parent.
        Frame closed = std::move(*frame);
        m_frames.pop_back();
        // A dropped container is still appended as null, because the parent has to advance its
        // stage and count.
        if (!closed.kept)
            append(IPCValue());
        else if (closed.isArray)
            append(IPCValue::array(std::move(closed.array)));
        else
            append(IPCValue::object(std::move(closed.dictionary)));
        return;
    }
    default:
        break;
    }
    requireValue();
    if (byte == '[' || byte == '{') {
        // The 80th nested container is accepted and the 81st is refused.
        if (m_frames.size() >= maximumOpenContainers)
            fail(CodexIPCError::Case::limit);
        Frame opened;
        // Path and retention are taken before the push, while the parent is still on top of the
        // stack.
        opened.path = valuePath();
        opened.kept = keep(opened.path);
        opened.isArray = byte == '[';
        m_frames.push_back(std::move(opened));
    } else if (byte == 't' || byte == 'f' || byte == 'n' || byte == '-' || (byte >= '0' && byte <= '9')) {
        m_token.assign(1, byte);
        m_lex = 2;
    } else {
        fail(CodexIPCError::Case::malformed);
    }
}

void CodexIPCProjectionParser::endString()
{
    m_lex = 0;
    QString text;
    if (m_retainToken) {
        // Key text in a dropped object is never looked at, so it is neither decoded into a QString
        // nor charged.
        const bool keyOfDropped = m_stringIsKey && !m_frames.back().kept;
        if (m_tokenHasEscapes) {
            // Escapes are decoded even where the text is not needed: a bad one fails the frame.
            const Json decoded = parseJson(std::string_view(m_token));
            if (!decoded.is_string())
                fail(CodexIPCError::Case::malformed);
            if (!keyOfDropped)
                text = decodeUtf8(std::string_view(decoded.get_ref<const std::string&>()));
        } else if (!keyOfDropped) {
            // Without escapes the text is just the token minus its quotes: "abc" has five bytes,
            // and three are taken from offset 1.
            text = decodeUtf8(std::string_view(m_token).substr(1, m_token.size() - 2));
        }
        if (!keyOfDropped) {
            // The charge is the raw token, quotes included. It is not given back when a duplicate
            // key later replaces the value, so the estimate only grows.
            m_retainedBytes += static_cast<std::int64_t>(m_token.size());
            chargeMemory();
        }
    }
    m_token.clear();
    if (m_stringIsKey) {
        Frame& frame = m_frames.back();
        frame.key = std::move(text);
        frame.stage = 1;
        m_stringIsKey = false;
        return;
    }
    append(m_retainToken ? IPCValue::string(std::move(text)) : IPCValue());
}

// Values are built here even on dropped paths, since the check is needed anyway; append() decides
// whether they are stored.
void CodexIPCProjectionParser::finishPrimitive()
{
    IPCValue value;
    if (m_token == "true") {
        value = IPCValue::boolean(true);
    } else if (m_token == "false") {
        value = IPCValue::boolean(false);
    } else if (m_token != "null") {
        // The grammar check also refuses a number beyond a double's range.
        if (!isAcceptedJsonNumber(m_token))
            fail(CodexIPCError::Case::malformed);
        value = IPCValue::number(jsonNumberValue(m_token));
    }
    m_lex = 0;
    m_token.clear();
    append(std::move(value));
}

void CodexIPCProjectionParser::append(IPCValue value)
{
    // Worked out before the count moves on below, while the frame's key or count still names this
    // value.
    const bool kept = keep(valuePath());
    Frame* const frame = m_frames.empty() ? nullptr : &m_frames.back();
    // A dropped value directly inside a kept container is counted as well, whereas one deeper
    // inside a dropped container costs nothing.
    if (kept || (frame && frame->kept)) {
        ++m_nodes;
        if (m_nodes > maximumNodes)
            fail(CodexIPCError::Case::limit);
        chargeMemory();
    }
    if (!frame) {
        m_root = std::move(value);
        return;
    }
    if (frame->kept) {
        // A dropped element leaves a null in its place, so indices stay exact.
        if (frame->isArray)
            frame->array.push_back(kept ? std::move(value) : IPCValue());
        else if (kept)
            frame->dictionary.insert_or_assign(frame->key, std::move(value));
    }
    // Dropped elements count too; otherwise the paths of later array elements would shift.
    ++frame->count;
    frame->stage = 3;
}

void CodexIPCProjectionParser::requireValue() const
{
    // A second top-level value, as in {} {}, is refused here.
    if (m_frames.empty()) {
        if (m_root)
            fail(CodexIPCError::Case::malformed);
        return;
    }
    const Frame& frame = m_frames.back();
    const bool ready = frame.isArray ? (frame.stage == 0 || frame.stage == 4) : frame.stage == 2;
    if (!ready)
        fail(CodexIPCError::Case::malformed);
}

// An empty path means either the root or a value inside a dropped container. keep() tells them
// apart by testing the parent first, so that order must stay.
QStringList CodexIPCProjectionParser::valuePath() const
{
    if (m_frames.empty() || !m_frames.back().kept)
        return {};
    const Frame& frame = m_frames.back();
    QStringList path = frame.path;
    path.append(frame.isArray ? QString::number(frame.count) : frame.key);
    return path;
}

// Decides by path whether a value is retained. Whatever lies under a dropped container is dropped
// as well, so a path can be kept only if each of its ancestors is too.
bool CodexIPCProjectionParser::keep(const QStringList& path) const
{
    if (!m_frames.empty() && !m_frames.back().kept)
        return false;
    if (path.isEmpty())
        return true;
    if (startsWith(path, {u"params", u"change", u"conversationState"}))
        return keepState(path.mid(3));
    // Four components or fewer name the list itself or one patch. Below that, the patch's path and
    // operation are kept whole, and its value is judged by what it targets.
    if (startsWith(path, {u"params", u"change", u"patches"})) {
        if (path.size() <= 4)
            return true;
        const QString& member = path.at(4);
        if (member == u"path" || member == u"op")
            return true;
        return member == u"value" && keepPatchValue(path);
    }
    if (path.size() == 1) {
        return isOneOf(path.first(),
                       {u"type", u"method", u"sourceClientId", u"targetClientIds", u"version", u"params",
                        u"requestId", u"resultType", u"handledByClientId", u"result", u"error"});
    }
    if (path.first() == u"targetClientIds")
        return true;
    if (path.size() == 2) {
        if (path.first() == u"result")
            return path.at(1) == u"clientId";
        return path.first() == u"params" &&
               isOneOf(path.at(1), {u"hostId", u"conversationId", u"clientId", u"status", u"change"});
    }
    return path.size() == 3 && startsWith(path, {u"params", u"change"}) &&
           isOneOf(path.at(2), {u"type", u"revision", u"baseRevision"});
}

// A patch's value is kept when its target is: the patch's path list, read before the value,
// names the target.
bool CodexIPCProjectionParser::keepPatchValue(const QStringList& path) const
{
    const QStringList patchPath = path.mid(0, 4);
    const Frame* patch = nullptr;
    // The patch is still open while its value is read, so its frame is on the stack and already
    // holds the members read so far.
    for (auto frame = m_frames.rbegin(); frame != m_frames.rend(); ++frame) {
        if (frame->path == patchPath) {
            patch = &*frame;
            break;
        }
    }
    if (!patch || patch->isArray)
        fail(CodexIPCError::Case::unsupported);
    // A patch that gives its value before its path cannot be judged while streaming, so the frame
    // is refused rather than buffered.
    const auto member = patch->dictionary.find(u"path"_s);
    if (member == patch->dictionary.end() || !member->second.array())
        fail(CodexIPCError::Case::unsupported);
    QStringList target;
    for (const IPCValue& element : *member->second.array()) {
        const auto component = pathComponent(element);
        if (!component)
            fail(CodexIPCError::Case::malformed);
        target.append(*component);
    }
    target.append(path.mid(5));
    return keepState(target);
}

std::optional<QString> CodexIPCProjectionParser::pathComponent(const IPCValue& element)
{
    if (const auto text = element.string())
        return text;
    const auto number = element.number();
    // 3.0 becomes "3", while 2.5, -1 and 100,001 give nothing. The range test also keeps the cast
    // to an integer well defined.
    if (!number || *number < 0 || *number > largestPathIndex || std::trunc(*number) != *number)
        return std::nullopt;
    return QString::number(static_cast<qint64>(*number));
}

// The parser uses this to retain values and the runtime projection uses it to select patches, so
// both follow the same set. When a path is added, its ancestors must be accepted too, or the
// parser drops the container before reaching it.
bool CodexIPCProjectionParser::keepState(const QStringList& path)
{
    const qsizetype size = path.size();
    if (size == 0)
        return true;
    const QString& first = path.first();
    // Nothing below these is kept: should one arrive as an object, it is stored empty.
    if (isOneOf(first, {u"id", u"hostId", u"resumeState", u"latestModel"}))
        return size == 1;
    if (first == u"threadRuntimeStatus") {
        if (size == 1)
            return true;
        if (size == 2)
            return path.at(1) == u"type" || path.at(1) == u"activeFlags";
        return size == 3 && path.at(1) == u"activeFlags" && isSignedDecimal(path.at(2));
    }
    // The list and each turn are kept, and what lies inside a turn is judged from the third
    // component on: turns, 0, params, model asks keepTurn() about params, model.
    if (first == u"turns")
        return size <= 2 || keepTurn(path.mid(2));
    if (first != u"turnHistory")
        return false;
    if (size == 1)
        return true;
    if (size == 2)
        return path.at(1) == u"kind" || path.at(1) == u"history";
    if (path.at(1) != u"history")
        return false;
    // Here a turn sits one key below entitiesByKey, so its members start at the fifth component.
    if (path.at(2) == u"entitiesByKey")
        return size <= 4 || keepTurn(path.mid(4));
    if (path.at(2) != u"islands")
        return false;
    if (size <= 4)
        return true;
    // An entry keeps its value member, but nothing inside that value.
    if (path.at(4) == u"entries")
        return size <= 6 || (size == 7 && path.at(6) == u"value");
    if (path.at(4) == u"newerBoundary")
        return size == 5 || (size == 6 && path.at(5) == u"status");
    return false;
}

bool CodexIPCProjectionParser::keepTurn(const QStringList& path)
{
    const qsizetype size = path.size();
    if (size == 0)
        return true;
    if (size == 1)
        return isOneOf(path.first(), {u"turnId", u"status", u"turnStartedAtMs", u"durationMs", u"params"});
    if (path.first() != u"params")
        return false;
    if (size == 2)
        return path.at(1) == u"model" || path.at(1) == u"collaborationMode";
    if (path.at(1) != u"collaborationMode" || path.at(2) != u"settings")
        return false;
    // The collaboration mode is reduced to the chain settings, model; both steps have to pass for
    // the model to be reached.
    return size == 3 || (size == 4 && path.at(3) == u"model");
}

void CodexIPCProjectionParser::chargeMemory() const
{
    // At 64 bytes a value the default limit of 3,145,728 is used up by 49,152 values with no text
    // at all, so it is reached before the value count limit.
    if (m_retainedBytes + bytesPerNode * m_nodes > m_memoryLimit)
        fail(CodexIPCError::Case::limit);
}

} // namespace ferrolune
