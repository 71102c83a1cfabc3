// Appending event records to the queue and draining them.
#include "hooksupport/AgentHookEventQueue.h"
#include "hooksupport/AgentHookLimits.h"
#include "hooksupport/AgentHookRecordIndex.h"

#include <algorithm>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/stat.h>

namespace ferrolune {

namespace {

using Case = AgentHookFailure::Case;

// More than the 2000 live records append lets in, since the same directory can also hold
// temporaries, expired records and other files.
constexpr std::size_t entryLimit = 4096;
constexpr double consumeLockWait = 0.2;

// Keeps other entries, queue.lock among them, from being decoded or removed as if they were
// records.
bool isRecordName(const std::string& name)
{
    return name.ends_with(".json");
}

std::string recordName(const AgentHookEnvelope& envelope)
{
    return envelope.receiptID + ".json";
}

// A record file that can be read and decoded; nothing for one that cannot. With `checked`, the
// status of the file read.
std::optional<AgentHookEnvelope> readRecord(const AgentHookDirectory& events, const std::string& name,
                                            struct stat* checked = nullptr)
{
    // A failed read and a failed decode look the same to the callers, and both respond by removing
    // the file. Exceptions of other types pass through.
    try {
        return AgentHookEnvelope::decode(events.read(name, AgentHookLimits::eventBytes, checked));
    } catch (const AgentHookFailure&) {
        return std::nullopt;
    }
}

} // namespace

// Checks the envelope, takes the queue lock, then walks the directory, removing dead records and
// adding up the live ones, and writes the new record only if it fits. The lock is held to the end,
// so no other holder of it can change the totals between the count and the write.
void AgentHookEventQueue::append(const AgentHookEnvelope& envelope, Instant now, double lockWait,
                                 const std::function<bool()>& mayWrite) const
{
    const Instant notBefore = now - AgentHookLimits::eventLifetime;
    if (!envelope.isValid(now, notBefore))
        throw AgentHookFailure(Case::expired);
    // Refuses early, before any waiting for the lock; the same provider and generation are checked
    // again once it is held.
    validateConnection(envelope.provider, envelope.generation);

    const AgentHookDirectory& events = child("events", true);
    const AgentHookFileLock queueLock = events.lock("queue.lock", lockWait);
    // The application may have turned the connection off while we waited.
    AgentHookConnection current = connection(envelope.provider);
    requireCurrent(current, envelope.generation);

    // Encoded before the scan because the byte limit below needs the exact size.
    const std::string record = envelope.encode();
    if (record.size() > AgentHookLimits::eventBytes)
        throw AgentHookFailure(Case::invalidInput);

    // Each provider's record is read once per append, the envelope's own just above under the
    // lock; nullopt means its records are orphaned.
    std::map<AgentHookProvider, std::optional<AgentHookConnection>> connections;
    connections.emplace(envelope.provider, std::move(current));
    // Loads a provider's connection on first use. The returned reference stays good while other
    // providers are added, as std::map never moves its nodes.
    const auto liveConnection = [&](AgentHookProvider provider) -> const std::optional<AgentHookConnection>& {
        auto found = connections.find(provider);
        if (found == connections.end()) {
            std::optional<AgentHookConnection> loaded;
            // A failed load is stored as nullopt, so it is not retried for each record, and that
            // provider's records count as dead.
            try {
                loaded = loadConnection(providerDirectory(provider));
            } catch (const AgentHookFailure&) {
            }
            found = connections.emplace(provider, std::move(loaded)).first;
        }
        return found->second;
    };
    const auto isLive = [&](const AgentHookRecordIndex::Facts& facts) {
        if (!AgentHookEnvelope::receivedWithin(facts.receivedAt, now, notBefore))
            return false;
        const std::optional<AgentHookConnection>& owner = liveConnection(facts.provider);
        return owner && owner->enabled && owner->generation == facts.generation;
    };

    // A record unchanged since an earlier append checked it is judged by what that one learnt.
    const AgentHookRecordIndex known = AgentHookRecordIndex::load(events);
    // Built afresh from the files seen in this pass, so entries for removed records drop out.
    AgentHookRecordIndex index;
    std::size_t liveCount = 0;
    std::size_t liveBytes = 0;
    for (const std::string& name : events.names(entryLimit)) {
        if (!isRecordName(name))
            continue;
        struct stat status
        {};
        std::optional<AgentHookRecordIndex::Facts> facts;
        // Looks at the entry itself, not at a symlink's target. If this fails, facts stays empty
        // and the entry is removed.
        if (::fstatat(events.descriptor(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
            // A match in the saved index spares opening the file. Otherwise the record is read,
            // and status is refilled from the file actually read, so that the index pairs the
            // facts with the right file.
            if (const AgentHookRecordIndex::Facts* previous = known.find(name, status))
                facts = *previous;
            else if (const std::optional<AgentHookEnvelope> existing = readRecord(events, name, &status);
                     existing && existing->isValid(now, notBefore))
                facts = AgentHookRecordIndex::factsOf(*existing);
        }
        if (!facts || !isLive(*facts)) {
            events.remove(name);
            continue;
        }
        index.add(name, status, *facts);
        ++liveCount;
        liveBytes += static_cast<std::size_t>(status.st_size);
    }
    // With 2000 live records the next is refused. Bytes may reach the limit exactly: 4194000 live
    // bytes leave room for a record of 304 bytes but not 305.
    if (liveCount >= AgentHookLimits::eventCount || liveBytes + record.size() > AgentHookLimits::queueBytes) {
        // Saved even on refusal, so the next append need not read the same records again.
        index.save(events);
        throw AgentHookFailure(Case::full);
    }
    // Refused by the one that gave up on us, which is killing us meanwhile: nothing more to write.
    if (mayWrite && !mayWrite())
        throw AgentHookFailure(Case::deadline);
    events.atomicWrite(record, recordName(envelope));
    struct stat status
    {};
    // If this fails the record is merely left out of the index, and a later append reads the file
    // instead.
    if (::fstatat(events.descriptor(), recordName(envelope).c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        index.add(recordName(envelope), status, AgentHookRecordIndex::factsOf(envelope));
    index.save(events);
}

std::vector<AgentHookEnvelope> AgentHookEventQueue::consume(AgentHookProvider provider,
                                                            std::string_view generation, Instant notBefore,
                                                            Instant now) const
{
    validateConnection(provider, generation);
    const AgentHookDirectory& events = child("events", true);
    const AgentHookFileLock queueLock = events.lock("queue.lock", consumeLockWait);
    const std::vector<std::string> names = events.names(entryLimit);
    events.removeStaleTemporaries(names, AgentHookLimits::temporaryLifetime, now);

    std::vector<AgentHookEnvelope> result;
    std::set<std::string> seen;
    for (const std::string& name : names) {
        if (!isRecordName(name))
            continue;
        std::optional<AgentHookEnvelope> record = readRecord(events, name);
        // Comes before the provider check because an undecodable record has no known provider;
        // whichever consumer meets it first removes it.
        if (!record) {
            events.remove(name);
            continue;
        }
        AgentHookEnvelope* envelope = &*record;
        if (envelope->provider != provider)
            continue;
        // Removed before the checks below, so records of an old generation or past their time
        // leave the queue too. Other providers' records were skipped above and stay.
        events.remove(name);
        if (envelope->generation != generation || !envelope->isValid(now, notBefore))
            continue;
        // Repeats are recognised by session, conversation and source event together, as in
        // "s1||e7" when there is no conversation. The first in listing order is kept, and records
        // without a source event ID are never merged.
        if (envelope->sourceEventID) {
            const std::string key = envelope->sessionID.value_or("") + "|" +
                                    envelope->conversationID.value_or("") + "|" + *envelope->sourceEventID;
            if (!seen.insert(key).second)
                continue;
        }
        result.push_back(std::move(*envelope));
    }
    // Records read above are gone even when this fails: the connection changed under us.
    validateConnection(provider, generation);
    // Files are named by receipt ID, so listing order says nothing about arrival. Records with
    // equal times keep their listing order.
    std::stable_sort(
        result.begin(), result.end(),
        [](const AgentHookEnvelope& a, const AgentHookEnvelope& b) { return a.receivedAt < b.receivedAt; });
    return result;
}

} // namespace ferrolune
