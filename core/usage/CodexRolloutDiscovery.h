#pragma once

#include "hooksupport/Instant.h"

#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace ferrolune {

// A rollout file found by a walk, with its status when it was found.
struct RolloutCandidate
{
    std::string path;     // absolute
    std::string relative; // below the Codex home
    std::string key;      // digest of the path
    std::uint64_t inode = 0;
    std::int64_t device = 0;
    std::int64_t size = 0;
    double mtime = 0; // seconds since 1970 with the nanoseconds
};

// One resumable walk over "sessions" and "archived_sessions" below the Codex home, collecting
// the rollout files modified since the window start. It never follows a link and never opens a
// file; whatever it cannot see sets its issue flag and it goes on where it can.
class CodexRolloutDiscovery final
{
public:
    static constexpr int entriesPerPass = 512;
    static constexpr int entriesPerRoot = 50'000;

    CodexRolloutDiscovery(std::string home, double windowStartUnix, std::size_t maximumCandidates);
    ~CodexRolloutDiscovery();
    CodexRolloutDiscovery(const CodexRolloutDiscovery&) = delete;
    CodexRolloutDiscovery& operator=(const CodexRolloutDiscovery&) = delete;

    // Walks on until `deadline` (monotonic seconds) or `entriesLeft` reaches 0, which it lowers
    // by the entries seen. `keyOf` gives a candidate's key from its path. Throws Cancelled.
    template <typename KeyOf>
    void walk(double deadline, int& entriesLeft, const std::stop_token& stop, KeyOf&& keyOf);

    bool finished() const;
    bool hasIssue() const { return m_issue; }
    std::vector<RolloutCandidate>& candidates() { return m_candidates; }

private:
    struct Directory;
    enum class Step
    {
        entry,
        skipped,
        finished
    };
    void checkCurrentRoot();
    bool openNextRoot();
    // Reads the next entry; a rollout file lands in `found`.
    Step next(RolloutCandidate& found, bool& isCandidate);
    void dropRoot();

    std::string m_home;
    double m_start;
    std::size_t m_maximumCandidates;
    bool m_issue = false;
    int m_rootIndex = 0;
    std::vector<std::unique_ptr<Directory>> m_stack; // the current root and the folders below it
    std::string m_root;
    std::uint64_t m_rootInode = 0;
    std::int64_t m_rootDevice = 0;
    int m_visited = 0;
    std::vector<RolloutCandidate> m_candidates;
};

} // namespace ferrolune

#include "core/usage/CodexRolloutDiscoveryWalk.h"
