#pragma once

#include "core/hooks/AgentConfigSnapshot.h"
#include "hooksupport/FileDescriptor.h"
#include "hooksupport/TestSeam.h"

#include <functional>
#include <optional>
#include <string>

namespace ferrolune {

// The file layer under the configuration integration: directories opened component by component
// without following links, files read only when they are the user's plain files and did not change
// while read, and replacements through a temporary file and an atomic exchange whose displaced
// file is checked afterwards. Another writer's version is never deleted: the exchange is undone, or
// the version is kept as "<UUID>.conflict" in a recovery directory. Errors are AgentConfigError and
// MissingDirectory.
class AgentConfigFiles
{
public:
    static constexpr std::size_t sizeLimit = 2'097'152;

    AgentConfigFiles(std::string home, std::string dataRoot)
        : m_home(std::move(home)), m_dataRoot(std::move(dataRoot))
    {}

    // An open descriptor of the directory `path`, which lies in the home. With `create`, missing
    // directories strictly inside the home are made 0700.
    FileDescriptor directory(const std::string& path, bool create, bool privateOnly) const;

    // The file `name` of `parent`, or nothing when it does not exist.
    std::optional<AgentConfigSnapshot> snapshot(int parent, const std::string& name, bool privateOnly) const;
    // The same by path; a missing directory on the way also gives nothing.
    std::optional<AgentConfigSnapshot> snapshot(const std::string& path, bool privateOnly) const;

    using Callback = std::function<void()>;
    // Replaces exactly the file that `expected` read (or creates one where it saw none) with `data`.
    void replace(const std::string& path, std::string_view data,
                 const std::optional<AgentConfigSnapshot>& expected, bool privateOnly,
                 const Callback& beforeExchange = {}, const Callback& beforeRecovery = {},
                 const std::optional<std::string>& recoveryDirectory = {}) const;

    // Moves the temporary `temporary` of `parent` into the recovery directory as "<UUID>.conflict".
    // `preserve` stays true while the file must not be removed.
    void retainExchange(int parent, const std::string& temporary,
                        const std::optional<std::string>& recoveryDirectory, bool& preserve) const;

    // Unlinks the temporaries ".ferrolune-<UUID>.tmp" an interrupted replacement left in the open
    // directory `directory`: regular files of the user, never through a link, at most the first
    // `entryLimit` entries looked at. The caller holds the lock that keeps its own writers out.
    static constexpr std::size_t entryLimit = 10'000;
    static void removeTemporaries(int directory);
    static bool isTemporaryName(std::string_view name);

    // Writes a private record (0600 in 0700 directories) over exactly the version read just before.
    void privateWrite(std::string_view data, const std::string& path) const;

    // Called with the path at the start of every replacement, and with the name once a file to
    // read is open; unset in the application.
    static TestSeam<void(const std::string& path)> beforeReplacement;
    static TestSeam<void(const std::string& name)> fileOpened;

    const std::string& home() const { return m_home; }
    const std::string& dataRoot() const { return m_dataRoot; }

private:
    bool inHome(const std::string& path) const;

    std::string m_home;
    std::string m_dataRoot;
};

} // namespace ferrolune
