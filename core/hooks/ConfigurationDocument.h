#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ferrolune {

// One agent's strict-JSON configuration file, held so that a few named top-level members can be
// rewritten while every other byte (spacing, key order, number forms, escapes) stays as the user
// wrote it. New and changed values are pretty-printed in the file's own indentation unit; a
// document is no larger than AgentConfigFiles reads. Refusals are
// AgentConfigError(invalidConfiguration).
class ConfigurationDocument
{
public:
    using Span = std::pair<std::size_t, std::size_t>;
    struct Member
    {
        std::string key;
        // From after the preceding "{" or "," to before the following "," or "}".
        Span member;
        Span value;
    };

    explicit ConfigurationDocument(std::string bytes);

    const std::string& bytes() const { return m_bytes; }
    const nlohmann::json& object() const { return m_object; }
    const std::vector<Member>& members() const { return m_members; }
    std::size_t closing() const { return m_closing; }
    const std::string& indentation() const { return m_indentation; }

    // The file with the members named in `keys` set to their values in `object`; members absent
    // from `object` are dropped, new keys appended in ascending order.
    std::string replacing(const nlohmann::json& object, const std::set<std::string>& keys) const;

    // `value` pretty-printed, its inner lines one level deeper than a top-level member.
    std::string format(const nlohmann::json& value) const;

    // Compact with sorted keys: two values are the same exactly when these bytes are equal.
    static std::string canonical(const nlohmann::json& value);

private:
    std::string m_bytes;
    nlohmann::json m_object;
    std::vector<Member> m_members;
    std::size_t m_closing = 0;
    std::string m_indentation;
};

} // namespace ferrolune
