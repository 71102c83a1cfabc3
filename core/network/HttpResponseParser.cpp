#include "core/network/HttpResponseParser.h"

#include <algorithm>
#include <limits>

namespace ferrolune {

namespace {

// A chunk-size line with room for extensions a server might add.
constexpr qsizetype chunkSizeLineLimit = 1024;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArray trimmedBlanks(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toByteArray();
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "HTTP/1.x SSS" followed by nothing or a space and any reason.
std::optional<int> statusOf(QByteArrayView line)
{
    if (line.size() < 12 || !line.startsWith("HTTP/1.") || !isDigit(line[7]) || line[8] != ' ')
        return std::nullopt;
    int status = 0;
    for (qsizetype i = 9; i < 12; ++i) {
        if (!isDigit(line[i]))
            return std::nullopt;
        status = status * 10 + (line[i] - '0');
    }
    if (line.size() > 12 && line[12] != ' ')
        return std::nullopt;
    return status;
}

// Decimal digits only; a value past what qint64 holds saturates (it passes every cap).
std::optional<qint64> decimalLength(QByteArrayView text)
{
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (char c : text) {
        if (!isDigit(c))
            return std::nullopt;
        if (value > (std::numeric_limits<qint64>::max() - 9) / 10)
            value = std::numeric_limits<qint64>::max();
        else
            value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<qint64> hexLength(QByteArrayView text)
{
    const qsizetype end = text.indexOf(';');
    // Held as bytes: a view of the trimmed copy would outlive it.
    const QByteArray digits = trimmedBlanks(end < 0 ? text : text.first(end));
    if (digits.isEmpty() || digits.size() > 15)
        return std::nullopt;
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok, 16);
    if (!ok || value < 0 || digits.startsWith('+') || digits.startsWith('-'))
        return std::nullopt;
    return value;
}

} // namespace

HttpResponseParser::HttpResponseParser(Limits limits, bool bodyless) : m_limits(limits), m_bodyless(bodyless)
{}

void HttpResponseParser::feed(QByteArrayView bytes)
{
    if (m_state == State::complete || m_state == State::failed || bytes.isEmpty())
        return;
    m_pending.append(bytes);
    if (m_state != State::headComplete)
        process();
}

void HttpResponseParser::resume()
{
    if (m_state != State::headComplete)
        return;
    m_state = m_framing == Framing::none ? State::complete : State::body;
    process();
}

void HttpResponseParser::finish()
{
    resume();
    if (m_state == State::body && m_framing == Framing::untilClose)
        m_state = State::complete;
    else if (m_state != State::complete && m_state != State::failed)
        fail(Failure::malformed);
}

void HttpResponseParser::process()
{
    bool progress = true;
    while (progress && (m_state == State::head || m_state == State::body)) {
        const qsizetype before = m_offset;
        const State stateBefore = m_state;
        const ChunkStep stepBefore = m_chunkStep;
        if (m_state == State::head) {
            const auto line = nextLine(m_limits.maximumHeadBytes - m_headBytes, Failure::headTooLong);
            if (!line)
                break;
            m_headBytes += m_offset - before;
            if (!headLine(*line))
                break;
        } else {
            bodyStep();
        }
        progress = m_offset != before || m_state != stateBefore || m_chunkStep != stepBefore;
    }
    if (m_state == State::failed) {
        m_pending.clear();
        m_offset = 0;
        return;
    }
    m_pending.remove(0, m_offset);
    m_scanned = std::max<qsizetype>(0, m_scanned - m_offset);
    m_offset = 0;
}

std::optional<QByteArray> HttpResponseParser::nextLine(qsizetype limit, Failure tooLong)
{
    // Resumes the search where the last one ended, so a line that trickles in is scanned once.
    const qsizetype end = m_pending.indexOf('\n', std::max(m_offset, m_scanned));
    m_scanned = end < 0 ? m_pending.size() : 0;
    const qsizetype length = (end < 0 ? m_pending.size() : end + 1) - m_offset;
    if (length > limit) {
        fail(tooLong);
        return std::nullopt;
    }
    if (end < 0)
        return std::nullopt;
    QByteArray line = m_pending.sliced(m_offset, end - m_offset);
    if (line.endsWith('\r'))
        line.chop(1);
    m_offset = end + 1;
    return line;
}

bool HttpResponseParser::headLine(const QByteArray& line)
{
    if (!m_statusSeen) {
        const auto status = statusOf(line);
        if (!status) {
            fail(Failure::malformed);
            return false;
        }
        m_status = *status;
        m_statusSeen = true;
        return true;
    }
    if (line.isEmpty())
        return endOfHead();
    const qsizetype colon = line.indexOf(':');
    // A folded line continues nothing we would read; a name has no blanks.
    if (isBlank(line[0]) || colon <= 0 || line.first(colon).contains(' ') ||
        line.first(colon).contains('\t')) {
        fail(Failure::malformed);
        return false;
    }
    if (++m_fields > m_limits.maximumHeaderFields) {
        fail(Failure::headTooLong);
        return false;
    }
    addHeader(line.first(colon), trimmedBlanks(QByteArrayView(line).sliced(colon + 1)));
    return true;
}

void HttpResponseParser::addHeader(const QByteArray& name, const QByteArray& value)
{
    const QByteArray folded = name.toLower();
    const auto existing = m_headerIndex.constFind(folded);
    if (existing == m_headerIndex.cend()) {
        m_headerIndex.insert(folded, m_headers.size());
        m_headers.append({name, value});
        return;
    }
    QByteArray& joined = m_headers[*existing].second;
    joined += (folded == "set-cookie" ? QByteArrayView("\n") : QByteArrayView(", "));
    joined += value;
}

bool HttpResponseParser::endOfHead()
{
    if (m_status >= 100 && m_status <= 199) {
        // An interim answer before the real one; a switch of protocols was never asked for.
        if (m_status == 101) {
            fail(Failure::malformed);
            return false;
        }
        m_statusSeen = false;
        m_status = 0;
        m_fields = 0;
        m_headers.clear();
        m_headerIndex.clear();
        return true;
    }
    if (!decideFraming())
        return false;
    m_state = State::headComplete;
    return false;
}

bool HttpResponseParser::decideFraming()
{
    std::optional<QByteArray> transferEncoding;
    std::optional<QByteArray> contentLength;
    for (const auto& [name, value] : std::as_const(m_headers)) {
        if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0)
            transferEncoding = value;
        else if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            contentLength = value;
    }
    if (m_bodyless || m_status == 204 || m_status == 304) {
        m_framing = Framing::none;
        return true;
    }
    if (transferEncoding) {
        const QList<QByteArray> codings = transferEncoding->split(',');
        m_framing =
            trimmedBlanks(codings.last()).toLower() == "chunked" ? Framing::chunked : Framing::untilClose;
        return true;
    }
    if (!contentLength) {
        m_framing = Framing::untilClose;
        return true;
    }
    // Repeated declarations must agree.
    std::optional<qint64> length;
    for (const QByteArray& part : contentLength->split(',')) {
        const auto value = decimalLength(trimmedBlanks(part));
        if (!value || (length && *length != *value)) {
            fail(Failure::malformed);
            return false;
        }
        length = value;
    }
    m_declared = length;
    m_remaining = *length;
    m_framing = *length == 0 ? Framing::none : Framing::length;
    return true;
}

void HttpResponseParser::takeBodyBytes(qint64 count)
{
    const qint64 room = m_limits.maximumBodyBytes + 1 - m_body.size();
    if (room > 0)
        m_body.append(m_pending.constData() + m_offset, static_cast<qsizetype>(std::min(room, count)));
    m_offset += static_cast<qsizetype>(count);
    if (m_body.size() > m_limits.maximumBodyBytes)
        fail(Failure::bodyTooLong);
}

void HttpResponseParser::bodyStep()
{
    const qint64 available = m_pending.size() - m_offset;
    switch (m_framing) {
    case Framing::none:
        m_state = State::complete;
        return;
    case Framing::untilClose:
        takeBodyBytes(available);
        return;
    case Framing::length: {
        const qint64 count = std::min(available, m_remaining);
        m_remaining -= count;
        takeBodyBytes(count);
        if (m_remaining == 0 && m_state == State::body)
            m_state = State::complete;
        return;
    }
    case Framing::chunked:
        break;
    }
    switch (m_chunkStep) {
    case ChunkStep::size: {
        const auto line = nextLine(chunkSizeLineLimit, Failure::malformed);
        if (!line)
            return;
        const auto size = hexLength(*line);
        if (!size) {
            fail(Failure::malformed);
            return;
        }
        m_remaining = *size;
        m_chunkStep = *size == 0 ? ChunkStep::trailer : ChunkStep::data;
        return;
    }
    case ChunkStep::data: {
        const qint64 count = std::min(available, m_remaining);
        m_remaining -= count;
        takeBodyBytes(count);
        if (m_remaining == 0)
            m_chunkStep = ChunkStep::dataEnd;
        return;
    }
    case ChunkStep::dataEnd: {
        const auto line = nextLine(2, Failure::malformed);
        if (line && !line->isEmpty())
            fail(Failure::malformed);
        else if (line)
            m_chunkStep = ChunkStep::size;
        return;
    }
    case ChunkStep::trailer: {
        const qsizetype before = m_offset;
        const auto line = nextLine(m_limits.maximumHeadBytes - m_headBytes, Failure::headTooLong);
        if (!line)
            return;
        m_headBytes += m_offset - before;
        if (line->isEmpty())
            m_state = State::complete;
        return;
    }
    }
}

void HttpResponseParser::fail(Failure failure)
{
    if (m_state == State::failed)
        return;
    m_state = State::failed;
    m_failure = failure;
}

} // namespace ferrolune
