/*
 * Drives CodexUsageHistoryReader over rollout logs written to a temporary home and checks the
 * daily totals it returns for a seven-day window. A scan is one pass limited by a budget, so tests
 * either repeat it through settle until nothing is left or step through passes and inspect bytes
 * read, file states and events. Some tests put a second reader on the same cache file to check
 * what survives a restart. The rest cover rewritten and linked files, forks, torn caches,
 * cancelled passes and the caps on entries and events.
 */
#include "core/usage/CodexUsageHistoryReader.h"

#include "RolloutFixture.h"
#include "core/codex/CodexReadError.h"
#include "core/json/InternetDateTime.h"
#include "core/model/Cancelled.h"
#include "core/usage/TokenHistoryCache.h"
#include "testsupport/CodexCorpus.h"

#include <QString>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrolune::codexUsageHistoryReaderTest {
namespace {

using test::identityLine;
using test::RolloutHome;
using test::tokenCountLine;

// Noon UTC on the last day of the window, which starts six days before at midnight. now - 43200 is
// therefore the midnight that dates days[6], and now - 43200 - 2 * 86400 dates days[4].
const Instant now = *InternetDateTime::parse(std::string_view("2026-03-10T12:00:00Z"));
const Instant windowStart = *InternetDateTime::parse(std::string_view("2026-03-04T00:00:00Z"));
const Calendar utc(QTimeZone::utc());
constexpr const char* idA = "0199a000-0000-7000-8000-00000000000a";
constexpr const char* idB = "0199a000-0000-7000-8000-00000000000b";

CodexUsageHistoryReader::Budget generous(std::int64_t chunk = 1'048'576)
{
    return CodexUsageHistoryReader::Budget::make(1'000'000'000, 100, chunk);
}

class ReaderTest : public ::testing::Test
{
protected:
    // An empty cache path runs the reader without a cache. The clock callback captures this and
    // returns m_clock, which stays 0, so the reader must not outlive the fixture and its clock
    // stands still.
    std::unique_ptr<CodexUsageHistoryReader> reader(bool withCache = true)
    {
        return std::make_unique<CodexUsageHistoryReader>(
            QString::fromStdString(m_home.home()),
            withCache ? QString::fromStdString(m_home.cache()) : QString(), [this] { return m_clock; });
    }

    // Passes until nothing is left to read.
    static TokenUsageHistory settle(CodexUsageHistoryReader& reader,
                                    CodexUsageHistoryReader::Budget budget = generous(), Instant at = now)
    {
        TokenUsageHistory history;
        for (int pass = 0; pass < 100; ++pass) {
            history = reader.scan(at, utc, budget, false);
            if (!history.isScanning)
                return history;
        }
        // FAIL cannot stand here, as it returns nothing from a function that has a result.
        ADD_FAILURE() << "still scanning";
        return history;
    }

    RolloutHome m_home;
    double m_clock = 0;
};

TEST_F(ReaderTest, countsTheDaysAndPicksUpAppendsFromTheCacheAfterARestart)
{
    // The first counts are running totals and the optional second ones the latest step: 100 + 150
    // gives the 250 expected for today, 10 + 20 the 30 output tokens.
    const std::string path = m_home.write(
        idA,
        identityLine(idA, now - 3600) + tokenCountLine(now - 3000, {100, 10, 0}, TokenCounts{100, 10, 0}) +
            tokenCountLine(now - 2000, {250, 30, 50}, TokenCounts{150, 20, 50}),
        now - 2000);
    m_home.write(idB,
                 identityLine(idB, now - 86400 * 2) +
                     tokenCountLine(now - 86400 * 2, {7, 3, 0}, TokenCounts{7, 3, 0}),
                 now - 86400 * 2, "2026/03/08");
    {
        // This reader is gone at the end of the block, so the restarted one below can know the
        // files just from the cache.
        auto first = reader();
        const TokenUsageHistory history = settle(*first);
        ASSERT_EQ(history.days.size(), 7);
        EXPECT_EQ(history.days[0].date, windowStart);
        EXPECT_EQ(history.days[6], (DailyTokenUsage{now - 43200, 250, 30, 50}));
        EXPECT_EQ(history.days[4], (DailyTokenUsage{now - 43200 - 2 * 86400, 7, 3, 0}));
        EXPECT_FALSE(history.isPartial);
        EXPECT_FALSE(history.cacheUnavailable);
        EXPECT_EQ(history.filesCompleted, 2);
        EXPECT_EQ(history.filesTotal, 2);
    }
    auto restarted = reader();
    const TokenUsageHistory again = restarted->scan(now + 60, utc, generous(), true);
    EXPECT_EQ(restarted->bytesReadLastPass(), 0);
    EXPECT_EQ(again.days[6].inputTokens, 250);
    EXPECT_FALSE(again.isScanning);

    RolloutHome::append(path, tokenCountLine(now - 1000, {400, 40, 50}, TokenCounts{150, 10, 0}), now - 1000);
    const TokenUsageHistory appended = restarted->scan(now + 120, utc, generous(), false);
    EXPECT_EQ(appended.days[6], (DailyTokenUsage{now - 43200, 400, 40, 50}));
    EXPECT_GT(restarted->bytesReadLastPass(), 0);
    EXPECT_LT(restarted->bytesReadLastPass(), 131'072 + 4096);
}

TEST_F(ReaderTest, readsTheIdentityThenTheLastChunkOfANewFile)
{
    constexpr std::int64_t mebibyte = 1'048'576;
    std::string content = identityLine(idA, now - 3600);
    const std::string filler = "{\"timestamp\":\"" + test::isoTime(now - 3500) +
                               "\",\"type\":\"response_item\",\"payload\":{\"text\":\"" +
                               std::string(900, 'x') + "\"}}\n";
    while (content.size() + filler.size() < 10 * mebibyte)
        content += filler;
    // Blanks and a newline fill the file to exactly 10 MiB. The loop stopped with at least one
    // byte free, so the subtraction cannot wrap below zero.
    content += std::string(10 * mebibyte - content.size() - 1, ' ') + "\n";
    ASSERT_EQ(content.size(), 10 * mebibyte);
    m_home.write(idA, content, now - 100);

    auto scanner = reader(false);
    scanner->scan(now, utc, generous(mebibyte), false);
    // Comes to 1,310,976 bytes of a 10 MiB file. The first pass takes the identity and the last
    // chunk, not the middle.
    EXPECT_EQ(scanner->bytesReadLastPass(), 131'072 + 256 + mebibyte + 131'072);
    ASSERT_EQ(scanner->files().size(), 1U);
    const TokenFileState& state = scanner->files().begin()->second;
    EXPECT_TRUE(state.identityVerified);
    EXPECT_EQ(state.end, 10 * mebibyte);
    // Reading goes backwards, so backfill marks the end of the unread part: 10 MiB less the one
    // chunk read.
    EXPECT_EQ(state.backfill, 9 * mebibyte);
    EXPECT_FALSE(state.complete);
}

TEST_F(ReaderTest, parsesALineWrittenAcrossTwoPassesOnce)
{
    // The second line is cut after 60 bytes with no newline, as a log looks while it is being
    // written.
    const std::string full = tokenCountLine(now - 1000, {500, 50, 0}, TokenCounts{400, 40, 0});
    const std::string path = m_home.write(
        idA,
        identityLine(idA, now - 3600) + tokenCountLine(now - 3000, {100, 10, 0}, TokenCounts{100, 10, 0}) +
            full.substr(0, 60),
        now - 2000);
    auto scanner = reader(false);
    EXPECT_EQ(settle(*scanner).days[6].inputTokens, 100);
    RolloutHome::append(path, full.substr(60), now - 1000);
    const TokenUsageHistory history = settle(*scanner);
    EXPECT_EQ(history.days[6], (DailyTokenUsage{now - 43200, 500, 50, 0}));
    EXPECT_EQ(scanner->files().begin()->second.events.size(), 2U);
}

TEST_F(ReaderTest, parsesLinesUpToTheLongestAndSkipsLongerOnesSilently)
{
    // 131,072 bytes without the newline is the longest line parsed. One byte more counts as 0
    // tokens and does not make the history partial.
    for (const std::size_t length : {std::size_t{131'072}, std::size_t{131'073}}) {
        SCOPED_TRACE(length);
        RolloutHome home;
        std::string line = tokenCountLine(now - 1000, {100, 10, 0}, TokenCounts{100, 10, 0});
        line.pop_back();
        // Inserts before the two closing braces, inside the payload. The added member has 9
        // characters besides its p's, 8 before and the closing quote after, hence the 9 in the
        // length.
        line.insert(line.size() - 2, ",\"pad\":\"" + std::string(length - line.size() - 9, 'p') + "\"");
        ASSERT_EQ(line.size(), length);
        home.write(idA, identityLine(idA, now - 3600) + line + "\n", now - 1000);
        CodexUsageHistoryReader scanner(QString::fromStdString(home.home()), QString());
        const TokenUsageHistory history = settle(scanner);
        EXPECT_EQ(history.days[6].inputTokens, length == 131'072 ? 100 : 0);
        EXPECT_FALSE(history.isPartial);
    }
}

// Token lines at every offset of a file read in many pieces, among filler and lines too long to
// read, in chunks that do not line up with the pieces: each line that fits is read once.
TEST_F(ReaderTest, readsEveryLineOfALargeFileWhateverTheChunks)
{
    std::string content = identityLine(idA, now - 40000);
    TokenCounts total;
    std::size_t lines = 0;
    for (int turn = 0; content.size() < 3 * 1'048'576; ++turn) {
        // Lengths from turn * 37 % 3000 keep shifting where the next token line begins, for
        // example 0, 37 and 74 bytes for the first three turns.
        content += "{\"timestamp\":\"" + test::isoTime(now - 40000 + turn) +
                   "\",\"type\":\"response_item\",\"payload\":{\"text\":\"" +
                   std::string(static_cast<std::size_t>(turn * 37 % 3000), 'x') + "\"}}\n";
        total = TokenCounts{total.input + 10 + turn, total.output + 1, 0};
        std::string line = tokenCountLine(now - 40000 + turn, total, TokenCounts{10 + turn, 1, 0});
        // One line in 400 grows beyond 131,072 bytes and is skipped, so it is not in lines. Its
        // tokens stay in total, since the next count's running total includes them.
        if (turn % 400 == 7)
            line.insert(line.size() - 3, ",\"pad\":\"" + std::string(140'000, 'p') + "\"");
        else
            ++lines;
        content += line;
    }
    m_home.write(idA, content, now - 1000);
    for (const std::int64_t chunk : {std::int64_t{700'000}, std::int64_t{8 * 1'048'576}}) {
        SCOPED_TRACE(chunk);
        auto scanner = reader(false);
        const TokenUsageHistory history = settle(*scanner, generous(chunk));
        EXPECT_EQ(history.days[6].inputTokens, total.input);
        EXPECT_FALSE(history.isPartial);
        EXPECT_EQ(scanner->files().begin()->second.events.size(), lines);
    }
}

// A key of the payload that starts like a token type, before the type itself.
TEST_F(ReaderTest, findsTheTypeAfterAnotherTokenKeyOfTheLine)
{
    std::string line = tokenCountLine(now - 1000, {100, 10, 0}, TokenCounts{100, 10, 0});
    // The searched text is 11 characters long, so the new key lands directly after the payload's
    // opening brace and ahead of the type.
    line.insert(line.find("\"payload\":{") + 11, "\"token_budget\":5,");
    m_home.write(idA, identityLine(idA, now - 3600) + line, now - 1000);
    auto scanner = reader(false);
    const TokenUsageHistory history = settle(*scanner);
    EXPECT_EQ(history.days[6].inputTokens, 100);
    EXPECT_FALSE(history.isPartial);
}

TEST_F(ReaderTest, takesTheIdentityFromTheStartOfAVeryLongFirstLine)
{
    std::string identity = identityLine(idA, now - 3600);
    // The padding goes in after the id, before the closing braces. The line then exceeds 200,000
    // bytes, more than the 131,072 parsed for a whole line, so the identity has to come from its
    // beginning.
    identity.insert(identity.size() - 3, ",\"instructions\":\"" + std::string(200'000, 'i') + "\"");
    m_home.write(idA, identity + tokenCountLine(now - 3000, {100, 10, 0}, TokenCounts{100, 10, 0}),
                 now - 3000);
    auto scanner = reader(false);
    const TokenUsageHistory history = settle(*scanner);
    EXPECT_EQ(history.days[6].inputTokens, 100);
    EXPECT_FALSE(history.isPartial);
    EXPECT_EQ(scanner->files().begin()->second.thread, tokenHistoryDigest(idA));
}

TEST_F(ReaderTest, rebuildsAFileThatWasRewritten)
{
    const std::string path = m_home.write(
        idA,
        identityLine(idA, now - 3600) + tokenCountLine(now - 3000, {100, 10, 0}, TokenCounts{100, 10, 0}),
        now - 3000);
    auto scanner = reader(false);
    settle(*scanner);
    // Same size, other content and time: the anchor and the time no longer match.
    test::writeFile(path, identityLine(idA, now - 3600) +
                              tokenCountLine(now - 3000, {300, 10, 0}, TokenCounts{300, 10, 0}));
    RolloutHome::touch(path, now - 2500);
    const TokenUsageHistory history = settle(*scanner);
    // The old event goes with the old content: 300 and a single event, not the 100 kept beside it.
    EXPECT_EQ(history.days[6].inputTokens, 300);
    EXPECT_EQ(scanner->files().begin()->second.events.size(), 1U);
}

TEST_F(ReaderTest, refusesALinkedRolloutFileAndReportsPartial)
{
    const std::string target = m_home.root().file("elsewhere.jsonl");
    test::writeFile(target, identityLine(idA, now - 3600));
    std::filesystem::create_directories(m_home.home() + "/sessions/2026/03/10");
    std::filesystem::create_symlink(target, m_home.home() + "/sessions/2026/03/10/rollout-x-" +
                                                std::string(idA) + ".jsonl");
    auto scanner = reader(false);
    // The link carries a rollout file name but is refused. One pass ends the scan, so the refused
    // file counts as missing data and not as work still to do.
    const TokenUsageHistory history = scanner->scan(now, utc, generous(), false);
    EXPECT_TRUE(history.isPartial);
    EXPECT_FALSE(history.isScanning);
    EXPECT_TRUE(scanner->files().empty());
}

TEST_F(ReaderTest, refusesALinkedHomeButNotALinkAboveIt)
{
    std::filesystem::create_directories(m_home.home());
    const std::string linked = m_home.root().file("linked-codex");
    std::filesystem::create_directory_symlink(m_home.home(), linked);
    CodexUsageHistoryReader throughLink(QString::fromStdString(linked), QString());
    try {
        throughLink.scan(now, utc, generous(), false);
        FAIL() << "no error";
    } catch (const CodexReadError& error) {
        EXPECT_EQ(error.reason(), CodexReadError::Case::invalidResponse);
    }

    const std::string parent = m_home.root().file("linked-root");
    std::filesystem::create_directory_symlink(m_home.root().path(), parent);
    m_home.write(idA,
                 identityLine(idA, now - 3600) + tokenCountLine(now - 3000, {9, 1, 0}, TokenCounts{9, 1, 0}),
                 now - 3000);
    // Here the link is a parent of the home and the home is a real directory, so the scan goes
    // through.
    CodexUsageHistoryReader belowLink(QString::fromStdString(parent + "/codex"), QString());
    EXPECT_EQ(settle(belowLink).days[6].inputTokens, 9);
}

TEST_F(ReaderTest, walksAtMost512EntriesAPass)
{
    std::filesystem::create_directories(m_home.home() + "/sessions");
    for (int index = 0; index < 1300; ++index)
        test::writeFile(m_home.home() + "/sessions/note-" + std::to_string(index) + ".txt", "");
    auto scanner = reader(false);
    std::vector<int> visited;
    // 1,300 entries split into 512, 512 and 276, with the scan over at the third pass. The
    // sessions directory itself is not counted.
    for (int pass = 0; pass < 3; ++pass) {
        const TokenUsageHistory history = scanner->scan(now, utc, generous(), false);
        visited.push_back(scanner->directoryEntriesVisitedLastPass());
        EXPECT_EQ(history.isScanning, pass < 2);
    }
    EXPECT_EQ(visited, (std::vector<int>{512, 512, 276}));

    // With everything read, the next walk runs quietly and still finds a new file at once.
    m_home.write(idA,
                 identityLine(idA, now - 3600) + tokenCountLine(now - 3000, {9, 1, 0}, TokenCounts{9, 1, 0}),
                 now - 3000);
    const TokenUsageHistory idle = scanner->scan(now, utc, generous(), false);
    EXPECT_FALSE(idle.isScanning);
    EXPECT_FALSE(idle.isPartial);
    EXPECT_EQ(idle.days[6].inputTokens, 9);
    // The cap does not hold back this pass, as the earlier walk had finished, so the new file need
    // not wait for a later one.
    EXPECT_GT(scanner->directoryEntriesVisitedLastPass(), 512);
}

TEST_F(ReaderTest, takesFilesModifiedFromTheWindowStart)
{
    const std::string content = identityLine(idA, windowStart);
    // The modification time decides, and the start is inclusive: a file stamped exactly at
    // windowStart is taken, one a second older is not.
    m_home.write(idA, content, windowStart, "a");
    m_home.write(idB, content, windowStart - 1, "b");
    auto scanner = reader(false);
    EXPECT_EQ(settle(*scanner).filesTotal, 1);
}

TEST_F(ReaderTest, rotatesThroughFilesWhenTheBudgetAllowsAFew)
{
    // Each new file costs its identity, its anchor and one backward read: 3 × its size at most.
    const std::string content = identityLine(idA, now - 3600) + std::string(1000, ' ') + "\n";
    for (int index = 0; index < 10; ++index)
        m_home.write("0199a000-0000-7000-8000-0000000000" + std::to_string(10 + index), content, now - 100);
    const std::int64_t perFile = static_cast<std::int64_t>(content.size()) * 2 + 256;
    auto scanner = reader(false);
    // One byte more than two files' worth. Two files leave that byte over and the pass still
    // begins a third, so the count rises by three a pass until the tenth file. The sum is above
    // 4,096 bytes, as content has over 1,000, so the floor of Budget::make does not change it.
    const auto budget = CodexUsageHistoryReader::Budget::make(2 * perFile + 1, 100, 4096);
    for (const std::size_t expected : {3U, 6U, 9U, 10U}) {
        scanner->scan(now, utc, budget, false);
        EXPECT_EQ(scanner->files().size(), expected);
    }
}

TEST_F(ReaderTest, aCancelledPassThrowsAndSavesNothing)
{
    m_home.write(idA, identityLine(idA, now - 3600), now - 100);
    auto scanner = reader();
    std::stop_source stop;
    // Stopped before the scan begins, so the pass ends in Cancelled and no cache file appears. The
    // same reader still works afterwards, and its next full scan saves.
    stop.request_stop();
    EXPECT_THROW(scanner->scan(now, utc, generous(), false, stop.get_token()), Cancelled);
    EXPECT_FALSE(std::filesystem::exists(m_home.cache()));
    settle(*scanner);
    EXPECT_TRUE(std::filesystem::exists(m_home.cache()));
}

TEST_F(ReaderTest, replacesATornCacheAndKeepsOneItMayNotTrust)
{
    m_home.write(idA,
                 identityLine(idA, now - 3600) + tokenCountLine(now - 3000, {9, 1, 0}, TokenCounts{9, 1, 0}),
                 now - 3000);
    std::filesystem::create_directories(m_home.root().file("data"));
    struct Case
    {
        std::string content;
        bool unavailable;
    };
    // A well-formed cache that belongs to another home by its root digest. It is left byte for
    // byte and reported as unavailable, while the torn one is replaced; the days come from the
    // logs in both cases.
    const std::string otherHome = TokenHistoryCache::encode(tokenHistoryDigest("/elsewhere"), {});
    for (const Case& item : {Case{"{\"version\":1,\"root\":\"ab", false}, Case{otherHome, true}}) {
        SCOPED_TRACE(item.content);
        test::writeFile(m_home.cache(), item.content);
        auto scanner = reader();
        const TokenUsageHistory history = settle(*scanner);
        EXPECT_EQ(history.cacheUnavailable, item.unavailable);
        EXPECT_EQ(history.days[6].inputTokens, 9);
        const std::string after = test::readFile(m_home.cache());
        if (item.unavailable)
            EXPECT_EQ(after, item.content);
        else
            EXPECT_TRUE(std::holds_alternative<TokenFileStates>(
                TokenHistoryCache::decode(after, tokenHistoryDigest(m_home.home()))));
    }
}

TEST_F(ReaderTest, findsTheDaysOfAGeneratedCorpusAndReadsNothingAfterARestart)
{
    const test::CodexCorpus corpus =
        test::CodexCorpus::generate(m_home.home(), now, 6'000'000, 1'000'000, 1'500'000, 34);
    ASSERT_GT(corpus.files, 4);
    const auto budget = CodexUsageHistoryReader::Budget::make(16'777'216, 100, 1'048'576);
    std::optional<TokenUsageHistory> first;
    {
        auto scanner = reader();
        first = settle(*scanner, budget);
    }
    ASSERT_EQ(first->days.size(), 7);
    for (std::size_t index = 0; index < 7; ++index) {
        SCOPED_TRACE(index);
        const DailyTokenUsage& day = first->days[static_cast<qsizetype>(index)];
        EXPECT_EQ(day.inputTokens, corpus.expected[index].input);
        EXPECT_EQ(day.outputTokens, corpus.expected[index].output);
        EXPECT_EQ(day.cachedInputTokens, corpus.expected[index].cached);
    }
    EXPECT_FALSE(first->isPartial);

    auto restarted = reader();
    const TokenUsageHistory again = restarted->scan(now, utc, budget, true);
    EXPECT_EQ(restarted->bytesReadLastPass(), 0);
    EXPECT_EQ(again.days, first->days);
}

TEST_F(ReaderTest, countsAForkOfAnOlderSessionOnce)
{
    constexpr const char* parentId = "0199a000-0000-7000-8000-0000000000f0";
    constexpr const char* forkId = "0199a000-0000-7000-8000-0000000000f1";
    enum class Parent
    {
        inWindow,
        older,
        olderArchived,
        missing
    };
    struct Case
    {
        const char* name;
        Parent parent;
        DailyTokenUsage today;
    };
    const Instant today = now - 43200;
    const Case cases[] = {
        // The parent's 1,000 + 200 and the fork's own 300 + 50.
        {"parent inside the window", Parent::inWindow, {today, 1550, 155, 0}},
        {"parent older than the window", Parent::older, {today, 350, 35, 0}},
        {"parent older than the window and archived", Parent::olderArchived, {today, 350, 35, 0}},
        // Nothing tells the copy from the fork's own use.
        {"parent older than the window and gone", Parent::missing, {today, 1550, 155, 0}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        RolloutHome home;
        // Nine days back is 1 March, before the window opens on 4 March, so an older parent adds
        // nothing to the days checked.
        const Instant parentAt = item.parent == Parent::inWindow ? now - 7200 : now - 9 * 86400;
        // A count, then a record and the count it answers, `spacing` seconds apart.
        const auto history = [](Instant at, double spacing) {
            // The record and the count after it describe the same 200 tokens, so the running total
            // goes from 1,000 to 1,200 and not to 1,400. A spacing of 0 puts the three lines at
            // one instant, as in the fork.
            return tokenCountLine(at, {1000, 100, 0}, TokenCounts{1000, 100, 0}) +
                   test::usageRecordLine(at + spacing, "resp-1", {200, 20, 0}, {1200, 120, 0}) +
                   tokenCountLine(at + spacing * 1.01, {1200, 120, 0}, TokenCounts{200, 20, 0});
        };
        const std::string parent = identityLine(parentId, parentAt) + history(parentAt + 10, 100);
        if (item.parent == Parent::olderArchived)
            home.writeArchived(parentId, parent, parentAt + 200);
        else if (item.parent != Parent::missing)
            home.write(parentId, parent, parentAt + 200, "2026/03/01");
        // Codex copies the parent's lines into the fork, stamped with the fork's instant.
        const Instant forkAt = now - 3600;
        // The fork repeats the parent's 1,200, then adds 300 through a count and 50 through a
        // record with its count: 1,500 and 1,550. Its own share is 350, and 1,550 is expected
        // where the parent's part belongs to today or cannot be told apart.
        home.write(forkId,
                   identityLine(forkId, forkAt, std::string(parentId)) + history(forkAt, 0) +
                       tokenCountLine(forkAt + 600, {1500, 150, 0}, TokenCounts{300, 30, 0}) +
                       test::usageRecordLine(forkAt + 900, "resp-2", {50, 5, 0}, {1550, 155, 0}) +
                       tokenCountLine(forkAt + 903, {1550, 155, 0}, TokenCounts{50, 5, 0}),
                   forkAt + 903);
        // The order matters: the first round writes the cache that the second one starts from.
        for (const bool restarted : {false, true}) {
            SCOPED_TRACE(restarted ? "from the cache" : "from the logs");
            CodexUsageHistoryReader scanner(QString::fromStdString(home.home()),
                                            QString::fromStdString(home.cache()));
            const TokenUsageHistory result = settle(scanner);
            EXPECT_EQ(result.days[6], item.today);
            for (qsizetype day = 0; day < 6; ++day)
                EXPECT_EQ(result.days[day].inputTokens, 0);
            EXPECT_FALSE(result.isPartial);
        }
    }
}

// While catching up, each save waits as long as the catch-up had run at the previous one (at
// least 10 s), so a long catch-up writes the cache a few times; the pass that finishes writes.
TEST_F(ReaderTest, spacesTheSavesOfALongCatchUp)
{
    std::string content = identityLine(idA, now - 40000);
    for (int line = 0; content.size() < 70 * 4096; ++line)
        content += tokenCountLine(now - 30000 + line, {1000 * (line + 1), 10 * (line + 1), 0},
                                  TokenCounts{1000, 10, 0});
    m_home.write(idA, content, now - 100);
    auto scanner = reader();
    // One 4,096-byte chunk a pass, so a file of at least 70 chunks takes at least 70 passes.
    const auto budget = CodexUsageHistoryReader::Budget::make(4096, 100, 4096);
    std::vector<int> saves;
    std::vector<std::int64_t> bytesLeft;
    std::uint64_t lastInode = 0;
    int pass = 0;
    for (;; ++pass) {
        ASSERT_LT(pass, 200);
        // Each pass is one second later, so a pass number is also the seconds the catch-up has
        // run.
        const TokenUsageHistory history = scanner->scan(now + pass, utc, budget, false);
        bytesLeft.push_back(scanner->bytesLeftLastPass());
        struct stat info
        {};
        // A save is seen as a new inode, which fits a cache that is replaced by a new file;
        // writing over the old one would go unnoticed.
        if (::stat(m_home.cache().c_str(), &info) == 0 && info.st_ino != lastInode) {
            saves.push_back(pass);
            lastInode = info.st_ino;
        }
        if (!history.isScanning)
            break;
    }
    ASSERT_GT(pass, 40);
    ASSERT_LT(pass, 80);
    // The first pass saves at 0, the minimum wait gives 10, then the wait equals the elapsed time:
    // 10 + 10 = 20 and 20 + 20 = 40. The next save would fall at 80, after the end, so the
    // finishing pass makes the last one.
    EXPECT_EQ(saves, (std::vector<int>{0, 10, 20, 40, pass}));
    // Each pass read one chunk backwards: what lies before it is left, none at the end.
    for (std::size_t index = 0; index + 1 < bytesLeft.size(); ++index)
        EXPECT_EQ(bytesLeft[index], std::max<std::int64_t>(static_cast<std::int64_t>(content.size()) -
                                                               4096 * (static_cast<std::int64_t>(index) + 1),
                                                           0));
    EXPECT_EQ(bytesLeft.back(), 0);
}

// At the event cap, reads go on until each file is complete, and the cap drops what they add.
// Each pass gives the days of the events it holds, whether it counted them again or kept the last
// count: the last pass of the catch-up adds only events that the cap drops and counts nothing,
// while lines appended later replace older events.
TEST_F(ReaderTest, givesTheDaysOfTheEventsItHoldsAtTheEventCap)
{
    constexpr std::int64_t mebibyte = 1'048'576;
    const auto id = [](int file) { return "0199a000-0000-7000-8000-0000000000" + std::to_string(10 + file); };
    // The first file's lines; file f's differ only in the id and in the last digit of each input
    // count, 100 * line + f, so they are derived from a copy rather than formatted again.
    const std::string identity = identityLine(id(0), now - 400000);
    std::string lines;
    for (int line = 1; identity.size() + lines.size() < 6 * mebibyte; ++line)
        lines += tokenCountLine(now - 300000 + line, {100 * line, 10 * line, 0}, std::nullopt);
    std::vector<std::string> paths;
    for (int file = 0; file < 10; ++file) {
        std::string content = identityLine(id(file), now - 400000) + lines;
        const std::string_view input = "\"input_tokens\":";
        // The leading quote in the pattern keeps cached_input_tokens from matching. From a match
        // the search moves on to the comma after the number and replaces the digit before it: 100
        // * line ends in 0, so file 3 turns 500 into 503 with no change in length.
        for (std::size_t at = content.find(input); at != std::string::npos; at = content.find(input, at)) {
            at = content.find(',', at);
            content[at - 1] = static_cast<char>('0' + file);
        }
        paths.push_back(m_home.write(id(file), content, now - 100));
    }
    auto scanner = reader(false);
    bool countedNothing = false;
    const auto pass = [&] {
        const TokenUsageHistory history = scanner->scan(now, utc, generous(mebibyte), false);
        // Counts the events held by the reader independently, so the history is compared with its
        // own contents even when the cap has dropped events.
        const TokenAggregation::Result counted =
            TokenAggregation::aggregate(scanner->files(), windowStart, windowStart + 7 * 86400, now, utc);
        EXPECT_EQ(history.days, counted.days);
        EXPECT_EQ(history.isPartial, counted.intrinsicPartial || history.isScanning);
        // Set once a pass has read bytes without running an aggregation, which shows that the last
        // count was kept.
        countedNothing =
            countedNothing || (scanner->bytesReadLastPass() > 0 && scanner->aggregationRunsLastPass() == 0);
        return history.isScanning;
    };
    int passes = 1;
    while (pass() && passes < 20)
        ++passes;
    EXPECT_LT(passes, 20);
    EXPECT_TRUE(countedNothing);
    std::size_t events = 0;
    for (const auto& [key, state] : scanner->files())
        events += state.events.size();
    // The cap applies to the events of the ten files together, not to one file.
    EXPECT_EQ(events, CodexUsageHistoryReader::maxEvents);

    // The new running total of 1,000,000,000 lies far above the earlier ones, and the lines are
    // newer, so they take the place of older events. One pass is enough, and pass() compares the
    // days again.
    for (const std::string& path : paths)
        RolloutHome::append(path, tokenCountLine(now - 1000, {1'000'000'000, 1'000'000, 0}, std::nullopt),
                            now - 50);
    EXPECT_FALSE(pass());
}

TEST(ReaderBudgetTest, appliesItsFloors)
{
    const auto floor = CodexUsageHistoryReader::Budget::make(0, 0, 0);
    EXPECT_EQ(floor.bytes, 4096);
    EXPECT_EQ(floor.seconds, 0.01);
    EXPECT_EQ(floor.chunk, 4096);
    // A NaN compares false with everything, so the floor has to be written in a way that lets 0.01
    // win; the other two arguments are above their floors.
    EXPECT_EQ(CodexUsageHistoryReader::Budget::make(5000, std::nan(""), 5000).seconds, 0.01);
}

} // namespace
} // namespace ferrolune::codexUsageHistoryReaderTest
