#pragma once

#include "core/usage/TokenHistoryRecords.h"
#include "hooksupport/Instant.h"
#include "testsupport/TemporaryDirectory.h"

#include <optional>
#include <string>

namespace ferrolune::test {

// Lines of a Codex rollout log, as Codex writes them.
std::string isoTime(Instant instant);
std::string identityLine(const std::string& id, Instant created,
                         const std::optional<std::string>& forkedFrom = std::nullopt);
std::string tokenCountLine(Instant at, const TokenCounts& total, const std::optional<TokenCounts>& last);
std::string usageRecordLine(Instant at, const std::string& response, const TokenCounts& usage,
                            const TokenCounts& thread);

// A Codex home in a temporary directory with rollout files below "sessions".
class RolloutHome
{
public:
    RolloutHome();
    const std::string& home() const { return m_home; }
    std::string cache() const { return m_root.file("data/codex-token-history.json"); }
    const TemporaryDirectory& root() const { return m_root; }

    // Writes sessions/<folder>/rollout-<id>.jsonl with `content`, modified at `modified`; the path.
    std::string write(const std::string& id, const std::string& content, Instant modified,
                      const std::string& folder = "2026/03/10");
    // Writes archived_sessions/rollout-<id>.jsonl, where Codex moves the files of archived sessions.
    std::string writeArchived(const std::string& id, const std::string& content, Instant modified);
    static void append(const std::string& path, const std::string& content, Instant modified);
    static void touch(const std::string& path, Instant modified);

private:
    TemporaryDirectory m_root;
    std::string m_home;
};

} // namespace ferrolune::test
