/*
 * Walks JSON text with a single position, m_at, which the methods advance; bad grammar leaves
 * through fail(), which throws. peek() skips white space and shows what comes, consume() and
 * expect() step over punctuation, and string(), scalar() and skipValue() step over values, whose
 * text a caller can then take with since(). MemberCursor instead splits text that was accepted
 * earlier, so it looks for quotes, brackets and commas without checking the grammar again.
 */
#include "core/conversations/ImportedArchiveText.h"

#include <vector>

namespace ferrolune {

namespace {

bool isWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool inRange(unsigned char c, unsigned char low, unsigned char high)
{
    return c >= low && c <= high;
}

// The length of the well-formed UTF-8 sequence at the start of `text`, 0 when there is none.
std::size_t utf8Length(std::string_view text)
{
    // Past the end a byte reads as 0, which lies in no continuation range, so a sequence cut short
    // is refused without a separate length check.
    const auto byte = [&text](std::size_t i) {
        return static_cast<unsigned char>(i < text.size() ? text[i] : 0);
    };
    const unsigned char lead = byte(0);
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    std::size_t length = 0;
    // The second byte's range narrows for four leads: E0 and F0 raise the lower bound to refuse
    // overlong forms, ED stops at 9F to refuse surrogates, and F4 stops at 8F to stay within
    // U+10FFFF.
    if (inRange(lead, 0xC2, 0xDF))
        length = 2;
    else if (inRange(lead, 0xE0, 0xEF))
        length = 3, low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
    else if (inRange(lead, 0xF0, 0xF4))
        length = 4, low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
    else
        return 0;
    if (!inRange(byte(1), low, high))
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!inRange(byte(i), 0x80, 0xBF))
            return 0;
    }
    return length;
}

// Splits the code point into six-bit groups from the top: 0x20AC becomes E2 82 AC. Surrogates are
// not refused here, so 0xD800 becomes ED A0 80.
void appendUtf8(std::string& out, unsigned code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace

ImportedArchiveText::ImportedArchiveText(std::string_view text) : m_text(text)
{
    // parseJson's reader steps over a byte order mark at the start.
    if (m_text.starts_with("\xEF\xBB\xBF"))
        m_at = 3;
}

char ImportedArchiveText::peek()
{
    while (m_at < m_text.size() && isWhiteSpace(m_text[m_at]))
        ++m_at;
    return m_at < m_text.size() ? m_text[m_at] : '\0';
}

bool ImportedArchiveText::consume(char c)
{
    if (peek() != c || m_at == m_text.size())
        return false;
    ++m_at;
    return true;
}

void ImportedArchiveText::expect(char c)
{
    if (!consume(c))
        fail();
}

void ImportedArchiveText::end()
{
    // The position decides, not the byte returned: a NUL byte in the text also peeks as 0.
    peek();
    if (m_at != m_text.size())
        fail();
}

// The caller must already stand on the opening bracket, since the byte is stepped over without
// being looked at.
void ImportedArchiveText::enter(std::size_t depth)
{
    if (depth > maximumDepth)
        fail();
    ++m_at;
}

unsigned ImportedArchiveText::hexQuad()
{
    unsigned value = 0;
    for (int i = 0; i < 4; ++i, ++m_at) {
        if (m_at >= m_text.size())
            fail();
        const char c = m_text[m_at];
        value <<= 4;
        if (isDigit(c))
            value |= static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            value |= static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            value |= static_cast<unsigned>(c - 'A' + 10);
        else
            fail();
    }
    return value;
}

// At the byte after a backslash.
bool ImportedArchiveText::escape(std::string* decoded)
{
    if (m_at >= m_text.size())
        fail();
    const char c = m_text[m_at++];
    char plain = 0;
    switch (c) {
    case '"':
    case '\\':
    case '/':
        plain = c;
        break;
    case 'b':
        plain = '\b';
        break;
    case 'f':
        plain = '\f';
        break;
    case 'n':
        plain = '\n';
        break;
    case 'r':
        plain = '\r';
        break;
    case 't':
        plain = '\t';
        break;
    case 'u': {
        unsigned code = hexQuad();
        bool paired = true;
        if (code >= 0xD800 && code <= 0xDBFF) {
            // A high surrogate pairs only with the low one escaped right after it; any other
            // escape there is read on its own.
            const std::size_t next = m_at;
            unsigned low = 0;
            if (m_text.substr(m_at, 2) == "\\u") {
                m_at += 2;
                low = hexQuad();
            }
            if (low >= 0xDC00 && low <= 0xDFFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            } else {
                m_at = next;
                paired = false;
            }
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            paired = false;
        }
        if (decoded)
            appendUtf8(*decoded, code);
        return paired;
    }
    default:
        fail();
    }
    if (decoded)
        *decoded += plain;
    return true;
}

// The walk must stand on the opening quote, which is skipped unchecked. On return it stands just
// after the closing one.
bool ImportedArchiveText::string(std::string* decoded)
{
    ++m_at;
    bool characters = true;
    for (;;) {
        if (m_at >= m_text.size())
            fail();
        const auto c = static_cast<unsigned char>(m_text[m_at]);
        if (c == '"') {
            ++m_at;
            return characters;
        }
        if (c == '\\') {
            ++m_at;
            // escape() comes first in the condition, so it still runs and advances once an earlier
            // lone surrogate has made `characters` false.
            characters = escape(decoded) && characters;
        } else if (c < 0x20) {
            fail();
        } else if (c < 0x80) {
            // Plain ASCII is taken as a whole run, so `decoded` grows by one append instead of one
            // per byte.
            std::size_t run = m_at + 1;
            while (run < m_text.size()) {
                const auto next = static_cast<unsigned char>(m_text[run]);
                if (next < 0x20 || next >= 0x80 || next == '"' || next == '\\')
                    break;
                ++run;
            }
            if (decoded)
                decoded->append(m_text.substr(m_at, run - m_at));
            m_at = run;
        } else {
            const std::size_t length = utf8Length(m_text.substr(m_at));
            if (length == 0)
                fail();
            if (decoded)
                decoded->append(m_text.substr(m_at, length));
            m_at += length;
        }
    }
}

// A number by the JSON grammar alone, or a literal.
void ImportedArchiveText::scalar()
{
    const auto at = [this] { return m_at < m_text.size() ? m_text[m_at] : '\0'; };
    const auto digits = [&] {
        if (!isDigit(at()))
            fail();
        while (isDigit(at()))
            ++m_at;
    };
    const char c = at();
    if (c == '-' || isDigit(c)) {
        if (c == '-')
            ++m_at;
        // After a leading 0 no more digits are taken: in 01 the 1 is left over, and the caller
        // fails when it finds no comma, bracket or end there.
        if (at() == '0')
            ++m_at;
        else
            digits();
        if (at() == '.') {
            ++m_at;
            digits();
        }
        if (at() == 'e' || at() == 'E') {
            ++m_at;
            if (at() == '+' || at() == '-')
                ++m_at;
            digits();
        }
        return;
    }
    for (const std::string_view literal : {"true", "false", "null"}) {
        if (m_text.substr(m_at, literal.size()) == literal) {
            m_at += literal.size();
            return;
        }
    }
    fail();
}

// Without recursion: only the kinds of the open containers are held.
void ImportedArchiveText::skipValue(std::size_t depth)
{
    // Holds the closing bracket each open container waits for. In {"a":[1]} it grows to } and ],
    // the 1 ends a value, then both are popped and the walk returns.
    std::vector<char> open;
    for (;;) {
        const char c = peek();
        if (c == '{' || c == '[') {
            // The outermost container is at `depth`, and each one already open adds a level.
            enter(depth + open.size());
            open.push_back(c == '{' ? '}' : ']');
            // An empty container is already a finished value, so it goes on to the loop below;
            // otherwise its first value is read next.
            if (consume(open.back())) {
                open.pop_back();
            } else {
                if (c == '{') {
                    if (peek() != '"')
                        fail();
                    string(nullptr);
                    expect(':');
                }
                continue;
            }
        } else if (c == '"') {
            string(nullptr);
        } else {
            scalar();
        }
        // After a value: the next member or element, or the end of containers.
        for (;;) {
            // Returns before peeking, so white space after the value is not stepped over and
            // since() ends exactly at the value's last byte.
            if (open.empty())
                return;
            if (consume(',')) {
                if (open.back() == '}') {
                    if (peek() != '"')
                        fail();
                    string(nullptr);
                    expect(':');
                }
                break;
            }
            expect(open.back());
            open.pop_back();
        }
    }
}

ImportedArchiveText::MemberCursor::MemberCursor(std::string_view members) : m_rest(members)
{
    next();
}

// Takes one member off the front of m_rest; when nothing is left, the empty key token makes
// valid() false.
void ImportedArchiveText::MemberCursor::next()
{
    m_keyToken = {};
    if (m_rest.empty())
        return;
    if (m_rest.front() == ',')
        m_rest.remove_prefix(1);
    // The key's closing quote, and whether it escapes anything.
    std::size_t i = 1;
    bool escaped = false;
    while (m_rest[i] != '"') {
        // Steps over the escaped byte too, so that \" does not end the key.
        if (m_rest[i] == '\\')
            escaped = true, ++i;
        ++i;
    }
    m_keyToken = m_rest.substr(0, i + 1);
    if (escaped) {
        m_scratch.clear();
        ImportedArchiveText(m_keyToken).string(&m_scratch);
        m_key = m_scratch;
    } else {
        m_key = m_keyToken.substr(1, i - 1);
    }
    // The value runs to the first comma outside strings and containers.
    const std::size_t begin = i + 2;
    std::size_t depth = 0;
    bool inString = false;
    for (i = begin; i < m_rest.size(); ++i) {
        const char c = m_rest[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ',' && depth == 0) {
            break;
        }
    }
    m_value = m_rest.substr(begin, i - begin);
    // Leaves the separating comma in front, which the next call removes.
    m_rest.remove_prefix(i);
}

} // namespace ferrolune
