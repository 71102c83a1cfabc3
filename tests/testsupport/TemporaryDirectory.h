#pragma once

#include <string>
#include <vector>

namespace ferrolune::test {

// A fresh private directory under $TMPDIR, removed with everything in it
// (whatever modes the test left behind) when the object goes.
class TemporaryDirectory
{
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    // The real path, so tests compare with what link-refusing code resolves.
    const std::string& path() const { return m_path; }
    std::string file(const std::string& relative) const { return m_path + "/" + relative; }

private:
    std::string m_path;
};

// Writes `content` to `path` (created 0600, truncated).
void writeFile(const std::string& path, const std::string& content);
// The whole content of `path`, or an empty string when it cannot be read.
std::string readFile(const std::string& path);
// Every entry name of `directory` but "." and "..", sorted; none when it cannot be listed.
std::vector<std::string> directoryEntries(const std::string& directory);

} // namespace ferrolune::test
