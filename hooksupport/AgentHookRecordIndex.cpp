/*
 * Keeps a sealed text cache of facts about event records, so that unchanged files need not be
 * decoded again. load() checks the seal and turns lines into entries, find() answers from an entry
 * only while the file's status still matches, add() records a fresh one, and save() writes out
 * what encode() builds. A bad seal, a malformed line or a changed file leads to no answer rather
 * than an error. The time in m_written comes from load() alone, so find() measures entries against
 * the index last read from disk.
 */
#include "hooksupport/AgentHookRecordIndex.h"

#include "hooksupport/AgentHookFailure.h"
#include "hooksupport/PosixIO.h"
#include "hooksupport/Uuid.h"

#include <charconv>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace ferrolune {

namespace {

// Room for every entry the listing of events/ can hold.
constexpr std::size_t indexBytes = 1 << 20;
constexpr char separator = ' ';

// The whole text must be the number: "12x" stops early at the x and fails, and so does an empty
// field.
template <typename Number> bool parseNumber(std::string_view text, Number& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

template <typename Number> void appendNumber(std::string& out, Number value)
{
    // A failed conversion appends nothing, which leaves an empty field that parseNumber() refuses
    // on the next load.
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, error == std::errc() ? end : buffer);
}

// The last line: this prefix and a digest of everything before it.
constexpr std::string_view sealPrefix = "seal ";

// Unsigned arithmetic wraps on overflow, so the result is the same on each run. The order of the
// two steps matters, since seals already on disk were computed this way.
std::uint64_t digest(std::string_view bytes)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char byte : bytes) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 1099511628211ull;
    }
    return hash;
}

// The lines before a matching seal; nothing when the seal is missing or does not match.
std::optional<std::string_view> unsealed(std::string_view content)
{
    if (!content.ends_with('\n'))
        return std::nullopt;
    // The search starts before the final newline. In "a\nseal 1f\n" (10 bytes) it finds index 1,
    // so the body is the first 2 bytes and the seal is "seal 1f". For a lone newline the
    // subtraction wraps and the search covers everything, which leaves an empty seal that the
    // prefix test refuses.
    const std::size_t sealStart = content.rfind('\n', content.size() - 2);
    const std::size_t bodyEnd = sealStart == std::string_view::npos ? 0 : sealStart + 1;
    std::string_view seal = content.substr(bodyEnd, content.size() - bodyEnd - 1);
    std::uint64_t expected = 0;
    if (!seal.starts_with(sealPrefix))
        return std::nullopt;
    seal.remove_prefix(sealPrefix.size());
    const auto [end, error] = std::from_chars(seal.data(), seal.data() + seal.size(), expected, 16);
    // Trailing characters after the hex digits fail as well, so a seal followed by leftovers does
    // not pass.
    if (error != std::errc() || end != seal.data() + seal.size() ||
        expected != digest(content.substr(0, bodyEnd)))
        return std::nullopt;
    return content.substr(0, bodyEnd);
}

// The fields of one line: name, inode, size, change seconds and nanoseconds, provider,
// generation, receive time (shortest round-trip text).
constexpr std::size_t fieldCount = 8;

} // namespace

// Uses the change time, not the modification time, because a program can set the latter back with
// utimensat() after altering a file.
AgentHookRecordIndex::Identity AgentHookRecordIndex::identityOf(const struct stat& status)
{
    return Identity{status.st_ino, status.st_size, static_cast<long long>(status.st_ctim.tv_sec),
                    status.st_ctim.tv_nsec};
}

AgentHookRecordIndex AgentHookRecordIndex::load(const AgentHookDirectory& events)
{
    AgentHookRecordIndex index;
    std::string content;
    struct stat status
    {};
    try {
        // Content and status come from the same read, so m_written belongs to the bytes parsed
        // below.
        content = events.read(fileName, indexBytes, &status);
    } catch (const AgentHookFailure&) {
        return index;
    }
    index.m_written = status.st_mtim;
    const std::optional<std::string_view> body = unsealed(content);
    if (!body)
        return index;
    std::string_view rest = *body;
    while (!rest.empty()) {
        // Both std::min calls turn "not found" into the end of the text, so a last line without a
        // newline still parses and the loop ends.
        const std::size_t lineEnd = std::min(rest.find('\n'), rest.size());
        std::string_view line = rest.substr(0, lineEnd);
        rest.remove_prefix(std::min(lineEnd + 1, rest.size()));
        std::string_view fields[fieldCount];
        std::size_t count = 0;
        while (count < fieldCount) {
            const std::size_t end = std::min(line.find(separator), line.size());
            fields[count++] = line.substr(0, end);
            // The last field has no separator after it; clearing the line marks it as fully used.
            // A ninth field would leave text behind, and the check below then drops the line.
            if (end == line.size()) {
                line = {};
                break;
            }
            line.remove_prefix(end + 1);
        }
        if (count != fieldCount || !line.empty())
            continue;
        Entry entry;
        // A provider name that this build does not know drops the line, and the record is simply
        // read again.
        const std::optional<AgentHookProvider> provider = enumFromRawValue<AgentHookProvider>(fields[5]);
        if (fields[0].empty() || !parseNumber(fields[1], entry.identity.inode) ||
            !parseNumber(fields[2], entry.identity.size) ||
            !parseNumber(fields[3], entry.identity.changedSeconds) ||
            !parseNumber(fields[4], entry.identity.changedNanoseconds) || !provider ||
            !Uuid::isValid(fields[6]) || !parseNumber(fields[7], entry.facts.receivedAt))
            continue;
        entry.facts.provider = *provider;
        entry.facts.generation = std::string(fields[6]);
        // If a name appears twice, the later line wins.
        index.m_entries.insert_or_assign(std::string(fields[0]), std::move(entry));
    }
    return index;
}

const AgentHookRecordIndex::Facts* AgentHookRecordIndex::find(const std::string& name,
                                                              const struct stat& status) const
{
    // The checks a read makes of the file's status; its access list is covered by the change time.
    if (!S_ISREG(status.st_mode) || status.st_uid != m_user || (status.st_mode & 077) != 0 ||
        status.st_nlink != 1)
        return nullptr;
    const auto found = m_entries.find(name);
    // The name alone is not enough, since another file may since have taken it.
    if (found == m_entries.end() || !(found->second.identity == identityOf(status)))
        return nullptr;
    const Identity& identity = found->second.identity;
    // With the index written at 100 s and 500 ns, an entry changed at 100 s and 499 ns is trusted,
    // but one at 500 ns is not.
    if (identity.changedSeconds > static_cast<long long>(m_written.tv_sec) ||
        (identity.changedSeconds == static_cast<long long>(m_written.tv_sec) &&
         identity.changedNanoseconds >= m_written.tv_nsec))
        return nullptr;
    // Points into m_entries, so it must not outlive the index, and a later add() of the same name
    // overwrites what it shows.
    return &found->second.facts;
}

AgentHookRecordIndex::Facts AgentHookRecordIndex::factsOf(const AgentHookEnvelope& envelope)
{
    return Facts{envelope.provider, envelope.generation, envelope.receivedAt};
}

void AgentHookRecordIndex::add(const std::string& name, const struct stat& status, Facts facts)
{
    // A name the line format cannot carry is simply read again next time.
    if (name.empty() || name.find_first_of(" \n") != std::string::npos)
        return;
    m_entries.insert_or_assign(name, Entry{identityOf(status), std::move(facts)});
}

std::string AgentHookRecordIndex::encode() const
{
    std::string out;
    // Only an estimate per line; the string grows if lines turn out longer.
    out.reserve(m_entries.size() * 160);
    // The map has no fixed order, so equal indexes may encode to different bytes. The field order,
    // however, must match the one load() reads.
    for (const auto& [name, entry] : m_entries) {
        out += name;
        out += separator;
        appendNumber(out, entry.identity.inode);
        out += separator;
        appendNumber(out, entry.identity.size);
        out += separator;
        appendNumber(out, entry.identity.changedSeconds);
        out += separator;
        appendNumber(out, entry.identity.changedNanoseconds);
        out += separator;
        out += rawValue(entry.facts.provider);
        out += separator;
        out += entry.facts.generation;
        out += separator;
        appendNumber(out, entry.facts.receivedAt);
        out += '\n';
    }
    // Sixteen digits hold any 64-bit value in hexadecimal. The digest is taken before the seal is
    // appended, so it covers the lines alone.
    char hex[16];
    const auto [end, error] = std::to_chars(hex, hex + sizeof hex, digest(out), 16);
    out += sealPrefix;
    out.append(hex, error == std::errc() ? end : hex);
    out += '\n';
    return out;
}

void AgentHookRecordIndex::save(const AgentHookDirectory& events) const noexcept
{
    try {
        const std::string bytes = encode();
        const FileDescriptor file = events.openFile(fileName, O_RDWR | O_CREAT);
        // Each call resumes at the offset already reached, so a partial write continues where it
        // stopped.
        const ssize_t written = PosixIO::transferFully(bytes.size(), [&](std::size_t done) {
            return ::pwrite(file.get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        });
        // Cuts off the tail of a longer old index. With 700 new bytes over 900 old ones, the last
        // 200 would otherwise stay and end in the old seal, which does not match.
        if (written == static_cast<ssize_t>(bytes.size()))
            (void)::ftruncate(file.get(), static_cast<off_t>(bytes.size()));
    } catch (...) {
        // Only work is lost: the next append reads what it cannot trust.
    }
}

} // namespace ferrolune
