#include "core/usage/CodexRolloutDiscovery.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrolune {

namespace {

constexpr const char* roots[] = {"sessions", "archived_sessions"};

bool isRolloutName(std::string_view name)
{
    return name.starts_with("rollout-") && name.size() >= 14 && name.ends_with(".jsonl");
}

double modification(const struct stat& info)
{
    return static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
}

} // namespace

struct CodexRolloutDiscovery::Directory
{
    DIR* handle = nullptr;
    std::string path;
    ~Directory()
    {
        if (handle)
            ::closedir(handle);
    }
};

CodexRolloutDiscovery::CodexRolloutDiscovery(std::string home, double windowStartUnix,
                                             std::size_t maximumCandidates)
    : m_home(std::move(home)), m_start(windowStartUnix), m_maximumCandidates(maximumCandidates)
{}

CodexRolloutDiscovery::~CodexRolloutDiscovery() = default;

bool CodexRolloutDiscovery::finished() const
{
    return m_rootIndex >= 2 && m_stack.empty();
}

void CodexRolloutDiscovery::dropRoot()
{
    m_stack.clear();
    m_root.clear();
}

void CodexRolloutDiscovery::checkCurrentRoot()
{
    if (m_stack.empty())
        return;
    struct stat info
    {};
    if (::lstat(m_root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_ino != m_rootInode ||
        static_cast<std::int64_t>(info.st_dev) != m_rootDevice) {
        m_issue = true;
        dropRoot();
    }
}

bool CodexRolloutDiscovery::openNextRoot()
{
    if (m_rootIndex >= 2)
        return false;
    m_root = m_home + '/' + roots[m_rootIndex++];
    m_visited = 0;
    struct stat info
    {};
    if (::lstat(m_root.c_str(), &info) != 0) {
        // A missing root is normal; anything else is a root we could not see.
        m_issue = m_issue || errno != ENOENT;
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        m_issue = true;
        return false;
    }
    const int descriptor = ::open(m_root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR* handle = descriptor >= 0 ? ::fdopendir(descriptor) : nullptr;
    if (!handle) {
        if (descriptor >= 0)
            ::close(descriptor);
        m_issue = true;
        return false;
    }
    auto directory = std::make_unique<Directory>();
    directory->handle = handle;
    directory->path = m_root;
    m_stack.push_back(std::move(directory));
    m_rootInode = info.st_ino;
    m_rootDevice = static_cast<std::int64_t>(info.st_dev);
    return true;
}

CodexRolloutDiscovery::Step CodexRolloutDiscovery::next(RolloutCandidate& found, bool& isCandidate)
{
    Directory& current = *m_stack.back();
    errno = 0;
    const dirent* entry = ::readdir(current.handle);
    if (!entry) {
        m_issue = m_issue || errno != 0;
        m_stack.pop_back();
        if (m_stack.empty())
            m_root.clear();
        return Step::skipped;
    }
    const std::string_view name(entry->d_name);
    if (name.starts_with('.'))
        return Step::skipped; // hidden, ".", "..": not entries of the walk
    if (++m_visited > entriesPerRoot) {
        m_issue = true;
        dropRoot();
        return Step::entry;
    }
    if (m_candidates.size() >= m_maximumCandidates) {
        m_issue = true;
        dropRoot();
        m_rootIndex = 2;
        return Step::finished;
    }
    const int parent = ::dirfd(current.handle);
    unsigned char type = entry->d_type;
    struct stat info
    {};
    bool statted = false;
    if (type == DT_UNKNOWN || (type == DT_REG && isRolloutName(name))) {
        if (::fstatat(parent, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            m_issue = true;
            return Step::entry;
        }
        statted = true;
        type = S_ISDIR(info.st_mode)   ? DT_DIR
               : S_ISLNK(info.st_mode) ? DT_LNK
               : S_ISREG(info.st_mode) ? DT_REG
                                       : DT_UNKNOWN;
    }
    if (type == DT_LNK) {
        m_issue = true;
        return Step::entry;
    }
    const bool rollout = isRolloutName(name);
    if (type == DT_DIR) {
        m_issue = m_issue || rollout;
        const int descriptor =
            ::openat(parent, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        DIR* handle = descriptor >= 0 ? ::fdopendir(descriptor) : nullptr;
        if (!handle) {
            if (descriptor >= 0)
                ::close(descriptor);
            m_issue = true;
            return Step::entry;
        }
        auto directory = std::make_unique<Directory>();
        directory->handle = handle;
        directory->path = current.path + '/' + entry->d_name;
        m_stack.push_back(std::move(directory));
        return Step::entry;
    }
    if (!rollout)
        return Step::entry;
    if (!statted || type != DT_REG) {
        m_issue = true;
        return Step::entry;
    }
    if (static_cast<double>(info.st_mtim.tv_sec) < m_start)
        return Step::entry;
    found.path = current.path + '/' + entry->d_name;
    found.relative = found.path.substr(m_home.size() + 1);
    found.inode = info.st_ino;
    found.device = static_cast<std::int64_t>(info.st_dev);
    found.size = info.st_size;
    found.mtime = modification(info);
    isCandidate = true;
    return Step::entry;
}

} // namespace ferrolune
