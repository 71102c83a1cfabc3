#pragma once

#include "core/hooks/AgentConfigIntegration.h"

#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ferrolune {

// What the periodic background read last found for each provider's registration, with the
// identity (device, inode, mode, owner, links, size, modification and change times) of every
// file and directory that reading checked below the home. A later read compares those with
// lstat and reads the records again only when one changed, so another program's change is
// seen at the next read. A path changed too recently to tell a second change in the same
// timestamp apart is never remembered. Any thread; reads are serialised by the caller.
class OfficialHookReadsMemo final
{
public:
    // The wall clock the change times are compared with.
    using Clock = std::function<timespec()>;
    explicit OfficialHookReadsMemo(Clock clock = {});

    // The provider's registration through `editor`, from the memo while nothing it was read
    // from changed. Throws as AgentConfigIntegration::registrationState does.
    AgentConfigRegistrationState registrationState(const AgentConfigIntegration& editor,
                                                   AgentConfigProvider provider);

    // How many registrations were read from the files; the rest came from the memo.
    std::size_t reads() const;

    // How old, in seconds, a path's last change must be before its identity is trusted.
    static constexpr double settled = 2.0;

private:
    struct Identity
    {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        mode_t mode = 0;
        uid_t owner = 0;
        nlink_t links = 0;
        off_t size = 0;
        timespec modified{};
        timespec changed{};
    };
    struct Entry
    {
        std::vector<std::string> paths;
        std::vector<Identity> identities;
        AgentConfigRegistrationState state;
    };

    static std::vector<std::string> pathsOf(const AgentConfigIntegration& editor,
                                            AgentConfigProvider provider);
    static Identity identityOf(const std::string& path);
    static bool same(const std::vector<Identity>& left, const std::vector<Identity>& right);
    static bool settledBefore(const std::vector<Identity>& identities, const timespec& start);

    Clock m_clock;
    mutable std::mutex m_lock;
    std::map<AgentConfigProvider, Entry> m_entries;
    std::size_t m_reads = 0;
};

} // namespace ferrolune
