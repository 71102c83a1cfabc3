#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace ferrolune {

// An agent's JSON configuration edited in place: every change replaces only the bytes of the
// member or element it adds, removes or alters, so that other members, other tools' entries,
// spacing, line endings, escapes and key order stay as the file had them, and taking out what
// was added gives back the bytes from before. New values follow the file's indentation, line
// ending and string escapes; in a file written on one line they are written compactly. A change
// the text cannot hold (a path that is missing or not of the expected kind) leaves the text as it
// was and marks the splice broken; later changes are then ignored.
class ConfigurationSplice
{
public:
    // Object keys from the top-level object down.
    using Path = std::vector<std::string>;

    // `text` is a document ConfigurationDocument accepted, `indentation` the unit it detected.
    ConfigurationSplice(std::string text, std::string indentation);

    const std::string& text() const { return m_text; }
    // Every change so far reached the text.
    bool intact() const { return m_intact; }

    // Sets `key` of the object at `object`: a new member goes after the last one; an existing
    // value that differs is changed in place, an object member by member.
    void setMember(const Path& object, const std::string& key, const nlohmann::json& value);
    // Takes the member out with the separator before it (the one after it when it is first); an
    // object left without members keeps the spacing it had before its first member was added
    // ("{}" for one that was written that way).
    void eraseMember(const Path& object, const std::string& key);
    // Puts `value` after the last element of the array at `array`.
    void appendElement(const Path& array, const nlohmann::json& value);
    // Takes the element out as eraseMember takes out a member, an only one too.
    void eraseElement(const Path& array, std::size_t index);

private:
    template <typename Change> void attempt(Change change);
    void set(const Path& object, const std::string& key, const nlohmann::json& value);
    void erase(const Path& object, const std::string& key);
    std::size_t locate(const Path& path) const;
    // `value` as text whose further lines start with `indentation` plus one unit per level.
    std::string format(const nlohmann::json& value, const std::string& indentation) const;
    // The whitespace that begins the last line of `before`.
    static std::string lineIndentation(std::string_view before);
    // Adds a member (`key` given) or an element to the container at `begin`, after its last
    // child or as its only one.
    void insertLast(std::size_t begin, const std::string* key, const nlohmann::json& value);
    void eraseChild(std::size_t begin, std::size_t index);

    std::string m_text;
    std::string m_indentation;
    // Empty for a file written on one line.
    std::string m_newline;
    bool m_escapesSlashes = false;
    bool m_asciiOnly = false;
    bool m_intact = true;
};

} // namespace ferrolune
