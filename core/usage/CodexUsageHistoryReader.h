#pragma once

#include "core/model/Calendar.h"
#include "core/model/TokenUsageHistory.h"
#include "core/usage/CodexRolloutDiscovery.h"
#include "core/usage/CodexRolloutRecords.h"
#include "core/usage/TokenAggregation.h"
#include "core/usage/TokenHistoryRecords.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <set>
#include <stop_token>
#include <unordered_map>
#include <vector>

namespace ferrolune {

// Counts Codex's tokens per local day over the last seven days from the rollout logs under its
// home, read-only, in bounded passes, remembering what it read in its cache file. Not
// thread-safe: one thread runs its passes one at a time.
class CodexUsageHistoryReader
{
public:
    using Environment = QHash<QString, QString>;
    using Clock = std::function<double()>;

    // The limits of one pass.
    struct Budget
    {
        std::int64_t bytes = 4096;
        double seconds = 0.01;
        std::int64_t chunk = 4096;

        // With the floors: 4,096 bytes, 0.01 s (also for NaN), 4,096-byte chunks.
        static Budget make(std::int64_t bytes, double seconds, std::int64_t chunk);
    };

    static constexpr std::int64_t maxLine = 131'072;
    static constexpr std::size_t maxFiles = 20'000;
    static constexpr std::size_t maxEvents = 250'000;
    static constexpr std::size_t maxEventsPerFile = 50'000;

    // An empty cacheURL keeps everything in memory. The discovery clock spaces the walks
    // (monotonic seconds by default).
    CodexUsageHistoryReader(QString codexHome, QString cacheURL, Clock discoveryClock = {});
    ~CodexUsageHistoryReader();
    CodexUsageHistoryReader(const CodexUsageHistoryReader&) = delete;
    CodexUsageHistoryReader& operator=(const CodexUsageHistoryReader&) = delete;

    const QString& codexHome() const { return m_codexHome; }
    const QString& cacheURL() const { return m_cacheURL; }

    // CODEX_HOME when it is set, absolute and free of NUL characters (cleaned); otherwise
    // ~/.codex. Pure.
    static QString defaultHome(const Environment& environment);

    // One bounded pass. Throws Cancelled when `stop` is requested, CodexReadError
    // (invalidResponse) when the Codex home is a symbolic link.
    TokenUsageHistory scan(Instant now, const Calendar& calendar, Budget budget, bool forceDiscovery,
                           std::stop_token stop = {});

    // What the last pass did.
    std::int64_t bytesReadLastPass() const { return m_bytesReadLastPass; }
    // At most how many bytes of the inventory were still to be read after the last pass: what
    // followed each file's forward position, and what lay before its unfinished backward one.
    std::int64_t bytesLeftLastPass() const { return m_bytesLeftLastPass; }
    int directoryEntriesVisitedLastPass() const { return m_entriesLastPass; }
    int pathHashesLastPass() const { return m_pathHashesLastPass; }
    int fileOpenAttemptsLastPass() const { return m_fileOpenAttemptsLastPass; }
    int aggregationRunsLastPass() const { return m_aggregationRunsLastPass; }

    // The tracked states, for inspection.
    const TokenFileStates& files() const { return m_files; }

private:
    // The last aggregation, kept while its window, calendar and files stay the same.
    struct Memo
    {
        Instant start;
        Instant until;
        Calendar calendar;
        Instant lastNow;
        std::optional<Instant> nextFutureEvent;
        QList<DailyTokenUsage> days;
        bool intrinsicPartial;
    };
    struct Window
    {
        Instant start;
        Instant until;
    };

    TokenUsageHistory scanPass(Instant now, const Calendar& calendar, const Budget& budget, double began,
                               bool forceDiscovery, const std::stop_token& stop);
    void checkHome();
    void openDiscovery(Instant windowStart, bool forceDiscovery);
    void finishDiscovery(const std::stop_token& stop);
    bool visit(std::size_t index, const Window& window, const Budget& budget, const std::stop_token& stop);
    bool isDone(const RolloutCandidate& candidate) const;
    std::int64_t bytesLeft(const RolloutCandidate& candidate) const;
    void lookUpParents(Instant windowStart, const Budget& budget, const std::stop_token& stop);
    void readParent(const std::string& relative, Instant windowStart, Instant forked, const Budget& budget,
                    TokenAggregation::ParentHistory& into, const std::stop_token& stop);
    bool readRange(int descriptor, std::int64_t low, std::int64_t high, Instant start, TokenFileState& state,
                   const std::stop_token& stop);
    // Scans the complete lines of `data` (starting at file offset `dataStart`) for token records
    // ending after `low`; returns where the unfinished last line starts.
    std::size_t scanLines(std::string_view data, std::int64_t dataStart, std::int64_t low, Instant start,
                          bool atBoundary, bool& older, TokenFileState& state, const std::stop_token& stop);
    // The read buffer, at least `size` bytes, keeping what it held.
    char* buffer(std::size_t size);
    std::string_view bytes(int descriptor, std::int64_t start, std::int64_t count);
    std::string anchorBefore(int descriptor, std::int64_t end);
    // The session digest a rollout file's name gives: its last 36 characters before ".jsonl".
    static std::string threadOfPath(const std::string& path);
    // Opens `relative` below the home without passing any symbolic link on the way.
    static int openBelow(int home, const std::string& relative);
    // Keeps the events of the window and those before it that the days need, within the caps;
    // true when that changed the list.
    bool prune(TokenFileState& state, Instant start, std::size_t othersEvents);
    static void rebuildKept(std::vector<TokenEvent>& events, Instant start,
                            std::optional<std::size_t> baseline, std::optional<std::int64_t> baselineOffset);
    bool capEvents(TokenFileState& state, std::size_t othersEvents);
    void load();
    void save(bool finished, Instant now);
    void setEventCount(const TokenFileStates& files);
    TokenUsageHistory aggregate(const Window& window, Instant now, const Calendar& calendar,
                                std::size_t pending, std::size_t total, bool unavailable, bool discovering);

    QString m_codexHome;
    QString m_cacheURL;
    std::string m_home;
    std::string m_rootDigest;
    Clock m_discoveryClock;
    int m_homeDescriptor = -1;

    TokenFileStates m_files;
    std::optional<Memo> m_memo;
    std::size_t m_eventCount = 0;
    std::vector<RolloutCandidate> m_candidates;
    std::unordered_map<std::string, std::string> m_pathKeys;
    std::unique_ptr<CodexRolloutDiscovery> m_discovery;
    bool m_backgroundWalk = false;
    bool m_walkFinished = false;
    double m_discoveryStarted;
    double m_lastDiscoveryClock;
    std::optional<Instant> m_discoveryWindow;
    std::set<std::string> m_verifiedCandidates;
    bool m_inventoryUnavailable = false;
    std::set<std::string> m_failed;
    bool m_lastScanFinished = true;
    bool m_loaded = false;
    bool m_cacheUnavailable = false;
    std::size_t m_rotation = 0;
    Instant m_lastSaved;
    bool m_cacheDirty = false;
    // The first pass of the catch-up in progress, which spaces its saves.
    std::optional<Instant> m_catchUpStarted;

    std::int64_t m_bytesReadLastPass = 0;
    std::int64_t m_bytesLeftLastPass = 0;
    int m_entriesLastPass = 0;
    int m_pathHashesLastPass = 0;
    int m_fileOpenAttemptsLastPass = 0;
    int m_aggregationRunsLastPass = 0;

    // Parents of forks that no tracked file holds, found by name; the window start and the fork's
    // instant each was read for, also for parents that were not found.
    struct ParentLookup
    {
        Instant windowStart;
        Instant forked;
    };
    std::map<std::string, ParentLookup> m_parentLookups;
    TokenAggregation::ParentHistories m_untrackedParents;

    CodexRolloutRecords m_records;
    // One read buffer for every read, grown to the largest and never cleared.
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_bufferCapacity = 0;
    bool m_passUnavailable = false;
};

} // namespace ferrolune
