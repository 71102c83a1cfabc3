#pragma once

#include <string>

namespace ferrolune::test {

// The hook data root as the application leaves it for the relay tool: the root itself and
// private/<provider>/ (mode 0700), connection records and Claude Code's saved status line.
class HookRoot
{
public:
    // Creates `<parent>/official-hooks` and its `private/` directory.
    explicit HookRoot(const std::string& parent);

    const std::string& path() const { return m_path; }
    std::string file(const std::string& relative) const { return m_path + "/" + relative; }

    // Creates private/<provider>/ when missing.
    void addProvider(const std::string& provider) const;

    // Replaces private/<provider>/connection.json atomically (indented, sorted keys).
    void writeConnection(const std::string& provider, bool enabled, const std::string& generation) const;

    // Replaces private/claude/original-statusline.json with a command status line.
    void writeStatusLine(const std::string& command) const;
    // ... or with `statusLine` given as raw JSON text ("null", an object, anything).
    void writeStatusLineRecord(const std::string& statusLineJson, int schemaVersion = 1) const;

private:
    void replace(const std::string& relative, const std::string& content) const;

    std::string m_path;
};

// Two fixed generations for tests.
inline constexpr const char* firstGeneration = "6F9619FF-8B86-4011-B42D-00C04FC964FF";
inline constexpr const char* secondGeneration = "0E984725-C51C-4BF4-9960-E1C80E27ABA0";

} // namespace ferrolune::test
