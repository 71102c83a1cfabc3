/*
 * Opens the directories under the hook data root on demand and uses them to read and replace
 * connection records, read the saved status-line command and hand out concurrency slots. The
 * opened directories sit in mutable members that const methods fill without a lock, so one queue
 * object must not be shared between threads unguarded. A process that was handed open directories
 * has to call adoptDirectories() before anything else opens the root, since it does nothing once a
 * root is present.
 */
#include "hooksupport/AgentHookEventQueue.h"

#include "hooksupport/AgentHookJson.h"
#include "hooksupport/AgentHookLimits.h"
#include "hooksupport/Uuid.h"

#include <fcntl.h>

namespace ferrolune {

namespace {

using Case = AgentHookFailure::Case;

constexpr std::size_t connectionBytes = 4096;
constexpr std::size_t statusLineBytes = 65536;
// Applies to the decoded command alone, apart from the limit given when the whole file is read.
constexpr std::size_t statusLineCommandBytes = 16384;
constexpr std::size_t providerEntryLimit = 4096;

} // namespace

const AgentHookDirectory& AgentHookEventQueue::root() const
{
    // If opening throws, m_root stays empty and the next call tries again.
    if (!m_root)
        m_root.emplace(m_dataRoot, false);
    return *m_root;
}

const AgentHookDirectory& AgentHookEventQueue::child(const std::string& name, bool create) const
{
    // Once a directory is cached, `create` no longer matters. Map nodes do not move, so returned
    // references survive later insertions.
    auto found = m_directories.find(name);
    if (found == m_directories.end())
        found = m_directories.emplace(name, root().child(name, create)).first;
    return found->second;
}

std::string AgentHookEventQueue::providerPath(AgentHookProvider provider)
{
    // Both the cache key and the path checked on adoption, so providerDirectory() finds an adopted
    // directory under it.
    return "private/" + std::string(rawValue(provider));
}

const AgentHookDirectory& AgentHookEventQueue::providerDirectory(AgentHookProvider provider) const
{
    const std::string path = providerPath(provider);
    auto found = m_directories.find(path);
    if (found == m_directories.end())
        found = m_directories.emplace(path, child("private", false).child(rawValue(provider), false)).first;
    return found->second;
}

std::pair<int, int> AgentHookEventQueue::checkedDirectories(AgentHookProvider provider) const
{
    // The descriptors still belong to this queue, which must outlive their use.
    return {root().descriptor(), providerDirectory(provider).descriptor()};
}

void AgentHookEventQueue::adoptDirectories(AgentHookProvider provider, int root,
                                           int providerDirectory) noexcept
{
    try {
        if (m_root)
            return;
        // The root comes first because the provider's directory is checked relative to it. If only
        // the latter is refused, the adopted root stays in use.
        m_root = AgentHookDirectory::adopt(root, AT_FDCWD, m_dataRoot);
        if (!m_root)
            return;
        const std::string path = providerPath(provider);
        if (std::optional<AgentHookDirectory> adopted =
                AgentHookDirectory::adopt(providerDirectory, m_root->descriptor(), path))
            m_directories.insert_or_assign(path, std::move(*adopted));
    } catch (...) {
        // Out of memory: the rest is opened afresh.
    }
}

AgentHookConnection AgentHookEventQueue::loadConnection(const AgentHookDirectory& directory)
{
    // A record that cannot be read, decoded or validated ends in the same invalidState, so callers
    // cannot tell these apart.
    try {
        AgentHookConnection record =
            AgentHookConnection::decode(directory.read("connection.json", connectionBytes));
        if (record.isValid())
            return record;
    } catch (const AgentHookFailure&) {
    }
    throw AgentHookFailure(Case::invalidState);
}

void AgentHookEventQueue::requireCurrent(const AgentHookConnection& connection, std::string_view generation)
{
    // Checked before the generation: after disable() has changed both, an old hook command gets
    // `disabled`, not `staleGeneration`.
    if (!connection.enabled)
        throw AgentHookFailure(Case::disabled);
    if (connection.generation != generation)
        throw AgentHookFailure(Case::staleGeneration);
}

AgentHookConnection AgentHookEventQueue::connection(AgentHookProvider provider) const
{
    return loadConnection(providerDirectory(provider));
}

void AgentHookEventQueue::validateConnection(AgentHookProvider provider, std::string_view generation) const
{
    requireCurrent(connection(provider), generation);
}

AgentHookConnection AgentHookEventQueue::disable(AgentHookProvider provider) const
{
    const AgentHookDirectory& directory = providerDirectory(provider);
    // Held until return, so the check, the replacement and the sweep run under one lock.
    const AgentHookFileLock held = directory.lock("connection.lock", true);
    // Called only for its exception: without a valid record there is nothing to disable, and none
    // is written.
    loadConnection(directory);
    const AgentHookConnection record{1, false, Uuid::random().text()};
    directory.atomicWrite(record.encode(), "connection.json");
    // Connection records are replaced here and by the application: a writer killed mid-way
    // leaves its temporary behind.
    try {
        // The new record is already in place, so a failed sweep must not turn the call into a
        // failure.
        directory.removeStaleTemporaries(directory.names(providerEntryLimit),
                                         AgentHookLimits::temporaryLifetime, currentInstant());
    } catch (const AgentHookFailure&) {
    }
    return record;
}

std::optional<std::string> AgentHookEventQueue::originalStatusLineCommand(AgentHookProvider provider) const
{
    if (provider != AgentHookProvider::claude)
        return std::nullopt;
    const std::string bytes = providerDirectory(provider).read("original-statusline.json", statusLineBytes);
    const nlohmann::json record = AgentHookJson::parseObject(bytes, Case::invalidState);
    if (AgentHookJson::requiredInteger(record, "schemaVersion") != 1)
        throw AgentHookFailure(Case::invalidState);
    // A missing or null entry means there was no command to save; any other malformed entry
    // throws.
    const auto statusLine = record.find("statusLine");
    if (statusLine == record.end() || statusLine->is_null())
        return std::nullopt;
    if (!statusLine->is_object())
        throw AgentHookFailure(Case::invalidState);
    const std::string type = AgentHookJson::requiredString(*statusLine, "type");
    std::string command = AgentHookJson::requiredString(*statusLine, "command");
    // A NUL would cut the command short wherever it is passed on as a C string. Exactly 16384
    // bytes still pass.
    if (type != "command" || command.empty() || command.size() > statusLineCommandBytes ||
        command.find('\0') != std::string::npos)
        throw AgentHookFailure(Case::invalidState);
    return command;
}

AgentHookFileLock AgentHookEventQueue::concurrencySlot() const
{
    // Outside the loop's try, so a failure to open the directory surfaces as itself, not as
    // `busy`.
    const AgentHookDirectory& locks = child("locks", true);
    for (std::size_t index = 0; index < AgentHookLimits::concurrency; ++index) {
        try {
            return locks.lock("slot-" + std::to_string(index) + ".lock", true);
        } catch (const AgentHookFailure&) {
            // Busy, or a lock file we may not use: try the next slot.
        }
    }
    throw AgentHookFailure(Case::busy);
}

} // namespace ferrolune
