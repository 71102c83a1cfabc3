#include "core/hooks/OfficialHookReadsMemo.h"

#include <algorithm>
#include <sys/stat.h>

namespace ferrolune {

OfficialHookReadsMemo::OfficialHookReadsMemo(Clock clock)
    : m_clock(clock ? std::move(clock) : Clock([] {
          timespec now{};
          ::clock_gettime(CLOCK_REALTIME, &now);
          return now;
      }))
{}

bool OfficialHookReadsMemo::same(const std::vector<Identity>& left, const std::vector<Identity>& right)
{
    const auto time = [](const timespec& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    return std::equal(
        left.begin(), left.end(), right.begin(), right.end(), [&](const auto& a, const auto& b) {
            return a.exists == b.exists && a.device == b.device && a.inode == b.inode && a.mode == b.mode &&
                   a.owner == b.owner && a.links == b.links && a.size == b.size &&
                   time(a.modified, b.modified) && time(a.changed, b.changed);
        });
}

std::vector<std::string> OfficialHookReadsMemo::pathsOf(const AgentConfigIntegration& editor,
                                                        AgentConfigProvider provider)
{
    // Every directory below the home down to the provider's private one, then its two records:
    // the checks of a read cover each of them, and a change of any shows in its identity.
    const std::string directory = editor.privateDirectory(provider);
    std::vector<std::string> paths;
    for (std::size_t slash = directory.find('/', editor.home.size() + 1); slash != std::string::npos;
         slash = directory.find('/', slash + 1))
        paths.push_back(directory.substr(0, slash));
    paths.push_back(directory);
    paths.push_back(editor.ownershipPath(provider));
    paths.push_back(directory + "/connection.json");
    return paths;
}

OfficialHookReadsMemo::Identity OfficialHookReadsMemo::identityOf(const std::string& path)
{
    struct stat status
    {};
    if (::lstat(path.c_str(), &status) != 0)
        return {};
    return {true,           status.st_dev,  status.st_ino, status.st_mode, status.st_uid, status.st_nlink,
            status.st_size, status.st_mtim, status.st_ctim};
}

bool OfficialHookReadsMemo::settledBefore(const std::vector<Identity>& identities, const timespec& start)
{
    const auto seconds = [](const timespec& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
    };
    for (const Identity& identity : identities) {
        if (identity.exists && seconds(identity.changed) > seconds(start) - settled)
            return false;
    }
    return true;
}

AgentConfigRegistrationState OfficialHookReadsMemo::registrationState(const AgentConfigIntegration& editor,
                                                                      AgentConfigProvider provider)
{
    // The home's own checks are cheap and run every time.
    editor.validateRoots();
    std::vector<std::string> paths = pathsOf(editor, provider);
    std::vector<Identity> identities;
    identities.reserve(paths.size());
    for (const std::string& path : paths)
        identities.push_back(identityOf(path));
    {
        const std::lock_guard guard(m_lock);
        const auto found = m_entries.find(provider);
        if (found != m_entries.end() && found->second.paths == paths &&
            same(found->second.identities, identities))
            return found->second.state;
    }
    // Taken before the read: a change after it shows as a younger change time.
    const timespec start = m_clock();
    const AgentConfigRegistrationState state = editor.registrationState(provider);
    const std::lock_guard guard(m_lock);
    ++m_reads;
    if (settledBefore(identities, start))
        m_entries.insert_or_assign(provider, Entry{std::move(paths), std::move(identities), state});
    else
        m_entries.erase(provider);
    return state;
}

std::size_t OfficialHookReadsMemo::reads() const
{
    const std::lock_guard guard(m_lock);
    return m_reads;
}

} // namespace ferrolune
