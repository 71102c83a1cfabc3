/*
 * Turns an archive into JSON text by walking it twice with the same code. layout() runs the walk
 * with no output buffer, so that only bytes are counted, first indented and then compact, and
 * write() repeats it into a buffer reserved at the counted size. Every piece of text passes
 * through grow(), which adds to the running size and throws once the limit is passed; layout()
 * turns that into a try at the next form. Members kept from the file are merged by key into the
 * freshly encoded fields of the document, its sessions and their messages.
 */
#include "core/conversations/ImportedSessionArchiveWriter.h"

#include "core/conversations/ImportedArchiveText.h"
#include "core/json/JsonRecord.h"

#include <array>
#include <charconv>
#include <string>
#include <string_view>

namespace ferrolune {

namespace {

// Thrown when the text being written passes its limit.
struct PastLimit
{};

// Gives a pointer into the map instead of a copy, or null when the key is absent, so the map must
// stay alive and unchanged while the result is used.
template <typename Map> const auto* keptOf(const Map& map, const QString& key)
{
    const auto at = map.constFind(key);
    return at == map.constEnd() ? nullptr : &*at;
}

// The view borrows the bytes and is valid only as long as their owner.
std::string_view textOf(QByteArrayView bytes)
{
    return {bytes.data(), static_cast<std::size_t>(bytes.size())};
}

// One instance writes one document: the size starts at zero and is never reset, so a second
// document would count on top of the first.
class ArchiveWriter
{
public:
    // Into `out`, or only counted when it is null.
    ArchiveWriter(QByteArray* out, int indent, qsizetype maximumBytes)
        : m_out(out), m_indent(indent), m_maximumBytes(maximumBytes)
    {}

    qsizetype size() const { return m_size; }

    void document(const ImportedSessionArchive& archive, const ImportedArchiveKeptMembers& kept)
    {
        Json fields = Json::object();
        fields["schemaVersion"] = archive.schemaVersion;
        // Only a placeholder that gives the key its place in the order. It is the one array among
        // these fields, which is how the callback below knows to write the real sessions there.
        fields["sessions"] = Json::array();
        fields["showingDemoData"] = archive.showingDemoData;
        object(0, fields, kept.document, [&](const std::string&, const Json& value, int depth) {
            if (!value.is_array()) {
                json(value, depth);
                return;
            }
            array(depth, archive.sessions,
                  [&](const AgentSession& session, int element) { this->session(session, kept, element); });
        });
    }

private:
    void session(const AgentSession& session, const ImportedArchiveKeptMembers& kept, int depth)
    {
        // The lists are written from the session itself, one element at a time.
        AgentSession head = session;
        // Emptied in the copy only, so that encoding the head does not also build JSON for the
        // long lists. The callback below takes their contents from the session itself.
        head.steps.clear();
        head.messages.clear();
        head.artifacts.clear();
        const auto* keptMessages = keptOf(kept.messages, session.id);
        const auto* keptSession = keptOf(kept.sessions, session.id);
        object(depth, encodeJson(head), keptSession ? *keptSession : QByteArray(),
               [&](const std::string& key, const Json& value, int inner) {
                   if (key == "messages") {
                       // Each message is encoded on its own and dropped before the next, so the
                       // JSON of a long conversation is never held as a whole.
                       array(inner, session.messages, [&](const ConversationMessage& message, int element) {
                           const auto* members = keptMessages ? keptOf(*keptMessages, message.id) : nullptr;
                           object(element, encodeJson(message), members ? *members : QByteArray(),
                                  [this](const std::string&, const Json& field, int at) { json(field, at); });
                       });
                   } else if (key == "steps" && session.steps.isEmpty() && !session.storedSteps.isEmpty()) {
                       // The stored text goes out byte for byte, without new indentation, so it
                       // takes the same space in both forms.
                       append(textOf(session.storedSteps));
                   } else if (key == "steps") {
                       // Decoded steps take precedence over stored text. A session with neither
                       // also comes here and gets the encoding of an empty list.
                       json(encodeJson(session.steps), inner);
                   } else if (key == "artifacts" && session.artifacts.isEmpty() &&
                              !session.storedArtifacts.isEmpty()) {
                       append(textOf(session.storedArtifacts));
                   } else if (key == "artifacts") {
                       json(encodeJson(session.artifacts), inner);
                   } else {
                       json(value, inner);
                   }
               });
    }

    // An object of the members of `fields`, each written by value(key, field, depth), and those
    // `kept` holds that it does not replace, in key order as far as the kept ones come in it.
    template <typename Value> void object(int depth, const Json& fields, QByteArrayView kept, Value&& value)
    {
        append("{");
        bool first = true;
        // Shared by both sources of members, so the commas come out right whichever of them
        // supplies the first one.
        const auto separate = [&] {
            if (!first)
                append(",");
            first = false;
            newLine(depth + 1);
        };
        ImportedArchiveText::MemberCursor other(textOf(kept));
        // Writes the kept members whose keys sort before the given one, or all that remain when it
        // is null. With fields a and c and kept b and d, b is written ahead of c, and d by the
        // last call. A kept key out of order holds back those behind it until a later call, but
        // none is lost.
        const auto writeOthers = [&](const std::string* before) {
            for (; other.valid() && (!before || other.key() < *before); other.next()) {
                // A null kept for an optional field that now holds a value gives way to it.
                if (fields.contains(other.key()))
                    continue;
                separate();
                append(other.keyToken());
                append(m_indent < 0 ? ":" : ": ");
                append(other.value());
            }
        };
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            writeOthers(&it.key());
            separate();
            append("\"");
            append(it.key());
            append(m_indent < 0 ? "\":" : "\": ");
            value(it.key(), *it, depth + 1);
        }
        writeOthers(nullptr);
        // An object without members stays "{}" on one line.
        if (!first)
            newLine(depth);
        append("}");
    }

    template <typename List, typename Element> void array(int depth, const List& list, Element&& element)
    {
        append("[");
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i > 0)
                append(",");
            newLine(depth + 1);
            element(list.at(i), depth + 1);
        }
        if (!list.isEmpty())
            newLine(depth);
        append("]");
    }

    // Strings and floating-point numbers have their own writers; what is left, such as integers,
    // booleans and null, goes through dumpJson. Nested objects are written with no kept members.
    void json(const Json& value, int depth)
    {
        if (value.is_object()) {
            object(depth, value, {},
                   [this](const std::string&, const Json& field, int at) { json(field, at); });
        } else if (value.is_array()) {
            append("[");
            for (std::size_t i = 0; i < value.size(); ++i) {
                if (i > 0)
                    append(",");
                newLine(depth + 1);
                json(value[i], depth + 1);
            }
            if (!value.empty())
                newLine(depth);
            append("]");
        } else if (value.is_string()) {
            string(value.get_ref<const std::string&>());
        } else if (value.is_number_float()) {
            number(value.get<double>());
        } else {
            append(dumpJson(value));
        }
    }

    void string(std::string_view text)
    {
        static constexpr char hex[] = "0123456789abcdef";
        append("\"");
        // Start of the run not yet written. Plain runs are copied whole: for a"b the quote at
        // index 1 flushes a, start becomes 2, and b follows after the loop.
        std::size_t start = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Without the cast, bytes of multi-byte UTF-8 characters could be negative and be
            // taken for control characters.
            const auto c = static_cast<unsigned char>(text[i]);
            if (c >= 0x20 && c != '"' && c != '\\')
                continue;
            append(text.substr(start, i - start));
            start = i + 1;
            switch (c) {
            case '"':
                append("\\\"");
                break;
            case '\\':
                append("\\\\");
                break;
            case '\b':
                append("\\b");
                break;
            case '\f':
                append("\\f");
                break;
            case '\n':
                append("\\n");
                break;
            case '\r':
                append("\\r");
                break;
            case '\t':
                append("\\t");
                break;
            default: {
                const std::array<char, 6> escaped{'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
                append(std::string_view(escaped.data(), escaped.size()));
            }
            }
        }
        append(text.substr(start));
        append("\"");
    }

    // The shortest text that reads back as `value`, with no more exponent than it needs: never
    // longer than the text it was read from, so a save does not outgrow the file it read.
    void number(double value)
    {
        // Room for the longest fixed form of a double, which runs to over 300 characters for the
        // largest and smallest magnitudes.
        std::array<char, 400> fixed{};
        std::array<char, 40> scientific{};
        const char* fixedEnd =
            std::to_chars(fixed.data(), fixed.data() + fixed.size(), value, std::chars_format::fixed).ptr;
        const char* scientificEnd = std::to_chars(scientific.data(), scientific.data() + scientific.size(),
                                                  value, std::chars_format::scientific)
                                        .ptr;
        std::string shortExponent(scientific.data(),
                                  static_cast<std::size_t>(scientificEnd - scientific.data()));
        const std::size_t e = shortExponent.find('e');
        std::size_t digits = e + 1;
        // Drops a plus sign but steps over a minus, so that the index is at the first exponent
        // digit either way.
        if (shortExponent[digits] == '+')
            shortExponent.erase(digits, 1);
        else if (shortExponent[digits] == '-')
            ++digits;
        // Strips leading zeros but leaves one digit: 1e+21 becomes 1e21, 5e-01 becomes 5e-1, and
        // 0e+00 becomes 0e0.
        while (digits + 1 < shortExponent.size() && shortExponent[digits] == '0')
            shortExponent.erase(digits, 1);
        const std::string_view plain(fixed.data(), static_cast<std::size_t>(fixedEnd - fixed.data()));
        // The plain form wins a tie: 100 stays 100 rather than 1e2, while 1e21 beats its 22 plain
        // digits.
        append(plain.size() <= shortExponent.size() ? plain : std::string_view(shortExponent));
    }

    void newLine(int depth)
    {
        if (m_indent < 0)
            return;
        // At indent 2 and depth 3 this is 6 spaces, 7 bytes with the line break.
        const qsizetype spaces = static_cast<qsizetype>(m_indent) * depth;
        grow(1 + spaces);
        if (m_out) {
            m_out->append('\n');
            m_out->append(spaces, ' ');
        }
    }

    void append(std::string_view text)
    {
        grow(static_cast<qsizetype>(text.size()));
        if (m_out)
            m_out->append(text.data(), static_cast<qsizetype>(text.size()));
    }

    void grow(qsizetype bytes)
    {
        // Called before the bytes are added, so the buffer never grows past the limit. A text of
        // exactly the limit is accepted.
        m_size += bytes;
        if (m_size > m_maximumBytes)
            throw PastLimit{};
    }

    // Not owned; null means count only.
    QByteArray* m_out;
    int m_indent;
    qsizetype m_maximumBytes;
    qsizetype m_size = 0;
};

} // namespace

std::optional<ImportedSessionArchiveWriter::Layout>
ImportedSessionArchiveWriter::layout(const ImportedSessionArchive& archive,
                                     const ImportedArchiveKeptMembers& kept, qsizetype maximumBytes)
{
    // The indented form is tried first; a negative indent means compact, without line breaks or
    // spaces after colons. Each form gets a fresh counter, so the bytes of a failed try do not
    // carry over.
    for (const int indent : {2, -1}) {
        // Counted, so that a text past the limit is never built and the one that fits is built in
        // a buffer of its exact size.
        ArchiveWriter counter(nullptr, indent, maximumBytes);
        try {
            counter.document(archive, kept);
        } catch (const PastLimit&) {
            continue;
        }
        return Layout{indent, counter.size()};
    }
    return std::nullopt;
}

QByteArray ImportedSessionArchiveWriter::write(const ImportedSessionArchive& archive,
                                               const ImportedArchiveKeptMembers& kept, Layout layout)
{
    QByteArray out;
    out.reserve(layout.size);
    // The measured size doubles as the limit, so the archive and kept members must be the ones
    // layout() measured: a longer text would throw PastLimit out of this method.
    ArchiveWriter(&out, layout.indent, layout.size).document(archive, kept);
    return out;
}

std::optional<QByteArray> ImportedSessionArchiveWriter::write(const ImportedSessionArchive& archive,
                                                              const ImportedArchiveKeptMembers& kept,
                                                              qsizetype maximumBytes)
{
    const std::optional<Layout> form = layout(archive, kept, maximumBytes);
    if (!form)
        return std::nullopt;
    return write(archive, kept, *form);
}

} // namespace ferrolune
