#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace ferrolune {

// Kimi Code's config.toml, read only when it stays inside a small, strictly checked subset of TOML,
// so that Ferrolune's own [[hooks]] tables can be taken out and appended while every other line
// keeps its bytes. A file it cannot understand with certainty is refused, never rewritten.
// Refusals are AgentConfigError(unsupportedSchema or invalidConfiguration).
class KimiHookDocument
{
public:
    static constexpr std::size_t sizeLimit = 1'048'576;

    struct Entry
    {
        // Line indexes from the [[hooks]] line to the last line holding one of its keys.
        std::pair<std::size_t, std::size_t> range;
        // "event", "command", "matcher", "timeout" as read.
        nlohmann::json fields = nlohmann::json::object();
    };

    struct Replacement
    {
        std::string bytes;
        std::size_t removed = 0;
        // Per owned entry, in the order given: whether it was found and taken out.
        std::vector<bool> found;
    };

    explicit KimiHookDocument(const std::string& bytes);

    const std::vector<std::string>& lines() const { return m_lines; }
    const std::vector<Entry>& entries() const { return m_entries; }

    // The file without the first table equal to each owned entry and with the added entries
    // appended; `removed` counts the owned entries found.
    Replacement replacing(const std::vector<nlohmann::json>& owned,
                          const std::vector<nlohmann::json>& adding) const;

    // The four lines of one [[hooks]] table, without a final line feed.
    static std::string render(const nlohmann::json& entry);

private:
    std::vector<std::string> m_lines;
    std::vector<Entry> m_entries;
};

} // namespace ferrolune
