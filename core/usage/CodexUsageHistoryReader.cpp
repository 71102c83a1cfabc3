#include "core/usage/CodexUsageHistoryReader.h"

#include "core/codex/CodexReadError.h"
#include "core/model/Cancelled.h"
#include "core/storage/ArchiveReadStream.h"
#include "core/storage/ArchiveWriteError.h"
#include "core/storage/DurableArchiveWriter.h"
#include "core/usage/TokenAggregation.h"
#include "core/usage/TokenHistoryCache.h"

#include <QDir>
#include <climits>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

constexpr double walkSpacing = 30;
constexpr double saveThrottle = 10;

void checkStop(const std::stop_token& stop)
{
    if (stop.stop_requested())
        throw Cancelled();
}

} // namespace

CodexUsageHistoryReader::Budget CodexUsageHistoryReader::Budget::make(std::int64_t bytes, double seconds,
                                                                      std::int64_t chunk)
{
    return Budget{std::max<std::int64_t>(bytes, 4096), std::isnan(seconds) ? 0.01 : std::max(seconds, 0.01),
                  std::max<std::int64_t>(chunk, 4096)};
}

CodexUsageHistoryReader::CodexUsageHistoryReader(QString codexHome, QString cacheURL, Clock discoveryClock)
    : m_codexHome(QDir::cleanPath(codexHome)), m_cacheURL(std::move(cacheURL)),
      m_discoveryClock(discoveryClock ? std::move(discoveryClock) : Clock(monotonicSeconds)),
      m_discoveryStarted(-std::numeric_limits<double>::infinity()),
      m_lastDiscoveryClock(-std::numeric_limits<double>::infinity()),
      m_lastSaved(-std::numeric_limits<double>::infinity())
{
    m_home = m_codexHome.toStdString();
    while (m_home.size() > 1 && m_home.ends_with('/'))
        m_home.pop_back();
    m_rootDigest = tokenHistoryDigest(m_home);
}

CodexUsageHistoryReader::~CodexUsageHistoryReader()
{
    if (m_homeDescriptor >= 0)
        ::close(m_homeDescriptor);
}

QString CodexUsageHistoryReader::defaultHome(const Environment& environment)
{
    const auto value = environment.constFind(u"CODEX_HOME"_s);
    if (value != environment.constEnd() && value->startsWith(u'/') && !value->contains(QChar(u'\0')))
        return QDir::cleanPath(*value);
    return QDir::homePath() + u"/.codex"_s;
}

TokenUsageHistory CodexUsageHistoryReader::scan(Instant now, const Calendar& calendar, Budget budget,
                                                bool forceDiscovery, std::stop_token stop)
{
    const double began = monotonicSeconds();
    m_bytesReadLastPass = 0;
    m_bytesLeftLastPass = 0;
    m_entriesLastPass = 0;
    m_pathHashesLastPass = 0;
    m_fileOpenAttemptsLastPass = 0;
    m_aggregationRunsLastPass = 0;
    try {
        return scanPass(now, calendar, budget, began, forceDiscovery, stop);
    } catch (...) {
        m_discovery.reset();
        m_lastScanFinished = true;
        throw;
    }
}

// Links above the home (a /home that is itself a link) are the system's business; only the home
// and what lies below it must be real directories.
void CodexUsageHistoryReader::checkHome()
{
    struct stat info
    {};
    if (::lstat(m_home.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
        throw CodexReadError(CodexReadError::Case::invalidResponse);
    if (m_homeDescriptor >= 0)
        ::close(m_homeDescriptor);
    m_homeDescriptor = ::open(m_home.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

TokenUsageHistory CodexUsageHistoryReader::scanPass(Instant now, const Calendar& calendar,
                                                    const Budget& budget, double began, bool forceDiscovery,
                                                    const std::stop_token& stop)
{
    checkStop(stop);
    load();
    const std::optional<Instant> today = calendar.startOfDay(now);
    const std::optional<Instant> start = today ? calendar.addingDays(*today, -6) : std::nullopt;
    const std::optional<Instant> until = today ? calendar.addingDays(*today, 1) : std::nullopt;
    if (!start || !until)
        throw CodexReadError(CodexReadError::Case::invalidResponse);
    const Window window{*start, *until};
    checkHome();

    openDiscovery(window.start, forceDiscovery);
    if (m_discovery) {
        const int entries = m_backgroundWalk ? INT_MAX : CodexRolloutDiscovery::entriesPerPass;
        int entriesLeft = entries;
        m_discovery->walk(began + 0.5 * budget.seconds, entriesLeft, stop, [this](const std::string& path) {
            const auto known = m_pathKeys.find(path);
            if (known != m_pathKeys.end())
                return known->second;
            ++m_pathHashesLastPass;
            return tokenHistoryDigest(path);
        });
        m_entriesLastPass = entries - entriesLeft;
        if (m_discovery->finished())
            finishDiscovery(stop);
    }
    const bool discovering = m_discovery && !m_backgroundWalk;
    m_passUnavailable = m_inventoryUnavailable || (discovering && m_discovery->hasIssue());

    const std::size_t count = m_candidates.size();
    const std::size_t first = count == 0 ? 0 : m_rotation % count;
    std::size_t examined = 0;
    for (; examined < count; ++examined) {
        if (m_bytesReadLastPass >= budget.bytes || monotonicSeconds() - began >= budget.seconds)
            break;
        checkStop(stop);
        visit((first + examined) % count, window, budget, stop);
    }
    m_rotation = count == 0 ? 0 : (first + examined) % count;

    std::size_t pending = 0;
    m_bytesLeftLastPass = 0;
    for (const RolloutCandidate& candidate : m_candidates) {
        if (m_failed.contains(candidate.key) || isDone(candidate))
            continue;
        ++pending;
        m_bytesLeftLastPass += bytesLeft(candidate);
    }
    m_lastScanFinished = pending == 0 && !discovering;
    if (!m_memo || m_memo->start != window.start)
        lookUpParents(window.start, budget, stop);
    checkStop(stop);
    save(m_lastScanFinished, now);
    return aggregate(window, now, calendar, pending, count, m_passUnavailable || !m_failed.empty(),
                     discovering);
}

bool CodexUsageHistoryReader::isDone(const RolloutCandidate& candidate) const
{
    const auto found = m_files.find(candidate.key);
    return found != m_files.end() && found->second.complete && found->second.inode == candidate.inode &&
           found->second.device == candidate.device && found->second.end == candidate.size &&
           found->second.mtime == candidate.mtime;
}

std::int64_t CodexUsageHistoryReader::bytesLeft(const RolloutCandidate& candidate) const
{
    const std::int64_t size = std::max<std::int64_t>(candidate.size, 0);
    const auto found = m_files.find(candidate.key);
    if (found == m_files.end() || found->second.inode != candidate.inode ||
        found->second.device != candidate.device || found->second.end > size)
        return size;
    const TokenFileState& state = found->second;
    return size - state.end + (state.complete ? 0 : state.backfill);
}

void CodexUsageHistoryReader::openDiscovery(Instant windowStart, bool forceDiscovery)
{
    const double clock = m_discoveryClock();
    const bool keep = !forceDiscovery && m_discoveryWindow == windowStart && clock >= m_lastDiscoveryClock;
    if (!keep) {
        m_discovery.reset();
        m_lastScanFinished = true;
    }
    m_lastDiscoveryClock = clock;
    if (m_discovery ||
        !(m_lastScanFinished || clock < m_discoveryStarted || clock - m_discoveryStarted >= walkSpacing))
        return;
    // Once everything was read, each pass walks again to find new files. Such a walk over a known
    // inventory goes on quietly: the history stays finished and shows the last walk's issues.
    m_backgroundWalk = keep && m_lastScanFinished && m_walkFinished;
    m_discovery = std::make_unique<CodexRolloutDiscovery>(m_home, unixFromInstant(windowStart), maxFiles);
    m_discoveryStarted = clock;
    m_discoveryWindow = windowStart;
}

void CodexUsageHistoryReader::finishDiscovery(const std::stop_token& stop)
{
    checkStop(stop);
    const bool issue = m_discovery->hasIssue();
    std::vector<RolloutCandidate>& found = m_discovery->candidates();
    std::unordered_map<std::string, std::size_t> byPath;
    for (std::size_t index = 0; index < found.size(); ++index)
        byPath[found[index].path] = index;

    std::vector<RolloutCandidate> inventory;
    std::vector<bool> placed(found.size(), false);
    std::unordered_set<std::string> foundAgain;
    for (RolloutCandidate& old : m_candidates) {
        const auto again = byPath.find(old.path);
        if (again != byPath.end()) {
            if (!placed[again->second]) {
                placed[again->second] = true;
                foundAgain.insert(found[again->second].key);
                inventory.push_back(std::move(found[again->second]));
            }
        } else if (issue) {
            inventory.push_back(std::move(old));
        }
    }
    bool overflow = false;
    for (std::size_t index = 0; index < found.size(); ++index) {
        if (placed[index] || byPath[found[index].path] != index)
            continue;
        if (inventory.size() >= maxFiles) {
            overflow = true;
            continue;
        }
        foundAgain.insert(found[index].key);
        inventory.push_back(std::move(found[index]));
    }
    m_candidates = std::move(inventory);
    m_verifiedCandidates.clear();
    m_pathKeys.clear();
    std::unordered_set<std::string> keys;
    for (const RolloutCandidate& candidate : m_candidates) {
        m_pathKeys.emplace(candidate.path, candidate.key);
        keys.insert(candidate.key);
    }
    if (!issue && !overflow) {
        for (auto state = m_files.begin(); state != m_files.end();) {
            if (keys.contains(state->first)) {
                ++state;
                continue;
            }
            m_eventCount -= state->second.events.size();
            state = m_files.erase(state);
            m_cacheDirty = true;
            m_memo.reset();
        }
    }
    std::erase_if(m_failed,
                  [&](const std::string& key) { return !keys.contains(key) || foundAgain.contains(key); });
    m_inventoryUnavailable = issue || overflow;
    m_discovery.reset();
    m_walkFinished = true;
}

void CodexUsageHistoryReader::setEventCount(const TokenFileStates& files)
{
    m_eventCount = 0;
    for (const auto& [key, state] : files)
        m_eventCount += state.events.size();
}

void CodexUsageHistoryReader::load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    if (m_cacheURL.isEmpty())
        return;
    // Streamed: the text of a cache at the event cap is tens of megabytes beside its states.
    std::optional<ArchiveReadStream> stream;
    try {
        stream = ArchiveReadStream::open(m_cacheURL, TokenHistoryCache::maximumBytes);
    } catch (...) {
        m_cacheUnavailable = true;
        return;
    }
    if (!stream)
        return;
    std::variant<TokenFileStates, TokenHistoryCache::Refusal> decoded;
    try {
        decoded = TokenHistoryCache::decode([&stream] { return stream->next(); }, m_rootDigest);
        stream->finish();
    } catch (const ArchiveWriteError&) {
        m_cacheUnavailable = true;
        return;
    }
    if (auto* refusal = std::get_if<TokenHistoryCache::Refusal>(&decoded)) {
        // A torn file left by a crash is as good as none: the next save replaces it. A file that
        // decodes but is not ours to trust is left alone.
        if (*refusal == TokenHistoryCache::Refusal::refused)
            m_cacheUnavailable = true;
        else
            m_cacheDirty = true;
        return;
    }
    m_files = std::move(std::get<TokenFileStates>(decoded));
    setEventCount(m_files);
    m_memo.reset();
}

void CodexUsageHistoryReader::save(bool finished, Instant now)
{
    if (finished)
        m_catchUpStarted.reset();
    else if (!m_catchUpStarted)
        m_catchUpStarted = now;
    if (!m_cacheDirty || m_cacheURL.isEmpty() || m_cacheUnavailable)
        return;
    // While catching up, each save waits as long as the catch-up had run at the previous one:
    // a catch-up of any length writes the cache a few times, and a restart repeats at most half
    // of it. Finished work is written at once.
    const double since = now - m_lastSaved;
    const double spacing =
        m_catchUpStarted ? std::max(saveThrottle, m_lastSaved - *m_catchUpStarted) : saveThrottle;
    if (!finished && (std::isnan(since) || since < spacing))
        return;
    if (static_cast<std::int64_t>(TokenHistoryCache::encodedSize(m_rootDigest, m_files)) >
        TokenHistoryCache::maximumBytes) {
        m_cacheUnavailable = true;
        return;
    }
    try {
        // Streamed: the text of a cache at the event cap is tens of megabytes.
        DurableArchiveWriter::writeStreaming(m_cacheURL, [this](const DurableArchiveWriter::Sink& sink) {
            TokenHistoryCache::encode(m_rootDigest, m_files, sink);
        });
    } catch (...) {
        m_cacheUnavailable = true;
        return;
    }
    m_lastSaved = now;
    m_cacheDirty = false;
}

TokenUsageHistory CodexUsageHistoryReader::aggregate(const Window& window, Instant now,
                                                     const Calendar& calendar, std::size_t pending,
                                                     std::size_t total, bool unavailable, bool discovering)
{
    const bool reuse = m_memo && m_memo->start == window.start && m_memo->until == window.until &&
                       m_memo->calendar == calendar && !(now < m_memo->lastNow) &&
                       (!m_memo->nextFutureEvent || now < *m_memo->nextFutureEvent);
    if (reuse) {
        m_memo->lastNow = now;
    } else {
        ++m_aggregationRunsLastPass;
        TokenAggregation::Result result = TokenAggregation::aggregate(m_files, window.start, window.until,
                                                                      now, calendar, m_untrackedParents);
        m_memo = Memo{window.start,           window.until,           calendar, now, result.nextFutureEvent,
                      std::move(result.days), result.intrinsicPartial};
    }
    TokenUsageHistory history;
    history.days = m_memo->days;
    history.updatedAt = now;
    history.isScanning = discovering || pending > 0;
    history.isPartial = m_memo->intrinsicPartial || unavailable || history.isScanning;
    history.filesCompleted = static_cast<std::int64_t>(total >= pending ? total - pending : 0);
    history.filesTotal = static_cast<std::int64_t>(total);
    history.cacheUnavailable = m_cacheUnavailable;
    return history;
}

} // namespace ferrolune
