/*
 * Runs CodexActivityObserver on real log files in a temporary home and checks what it publishes
 * and hints. A test writes a log, has the fixture configure the session and wait for the first
 * publication, then changes the file and waits for the next. Counts of publications and hints run
 * on through a test, so the numbers passed to the wait helpers depend on the order of the steps.
 * Time moves only when a test sets the probe's clocks, and ticks are called by hand. Watches are
 * counted through Linux's /proc.
 */
#include "core/codex/activity/CodexActivityObserver.h"

#include "core/localization/LuneL.h"
#include "tests/core/codex/ObserverProbe.h"
#include "tests/core/codex/activity/CodexLogLines.h"
#include "tests/core/json/QStringPrinter.h"
#include "testsupport/StoredText.h"
#include "testsupport/TemporaryDirectory.h"

#include <QDir>
#include <QSignalSpy>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace codexActivityObserverTest {

using namespace ferrolune;
using ferrolune::test::qs;
using namespace ferrolune::test::codexlog;
using namespace Qt::StringLiterals;
namespace fs = std::filesystem;

namespace {

// Milliseconds that one wait may last before the test gives up; a wait that succeeds returns at
// the signal.
constexpr int patience = 10000;
// The 256 KiB at the end of a log that a first read covers. The tests lay out their logs by it, so
// it has to agree with the observer's own size.
constexpr std::size_t window = 262144;

std::string uuid(int number)
{
    // Room for 36 characters and the terminating zero. The number is padded to twelve digits, so 7
    // ends in 000000000007.
    char text[37];
    std::snprintf(text, sizeof text, "0f8fad5b-d9cb-469f-a165-%012d", number);
    return text;
}

QString sessionID(const std::string& threadID = thread)
{
    return u"codex-live:"_s + qs(threadID);
}

// A line of no interest to the reducer, `size` bytes with its newline.
std::string filler(std::size_t size)
{
    const std::string head =
        R"({"timestamp":"2025-06-01T09:00:00.000Z","type":"response_item","payload":{"output":")";
    const std::string tail = "\"}}\n";
    // size has to be at least the length of head and tail together, 88 bytes; below that the
    // unsigned subtraction would wrap around.
    return head + std::string(size - head.size() - tail.size(), 'o') + tail;
}

void append(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file when the function returns.
    std::ofstream(path, std::ios::app | std::ios::binary) << bytes;
}

void rewrite(const std::string& path, const std::string& bytes)
{
    // Truncates the existing file and does not replace it, so the inode stays the same.
    std::ofstream(path, std::ios::trunc | std::ios::binary) << bytes;
}

// The inotify watches this process holds, as the kernel lists them.
int inotifyWatches()
{
    int watches = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        // With the error code a descriptor that has closed meanwhile does not throw; its link
        // reads as empty and is skipped.
        std::error_code error;
        if (fs::read_symlink(entry.path(), error).string() != "anon_inode:inotify")
            continue;
        std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
        for (std::string line; std::getline(info, line);)
            watches += line.starts_with("inotify wd:") ? 1 : 0;
    }
    return watches;
}

class CodexActivityObserverTest : public ::testing::Test
{
protected:
    CodexActivityObserverTest()
    {
        fs::create_directories(m_root.file("home/sessions/2025/06/01"));
        m_probe.now = at(1);
    }

    std::string home() const { return m_root.file("home"); }
    std::string logPath(const std::string& threadID = thread) const
    {
        return m_root.file("home/sessions/2025/06/01/rollout-2025-06-01T10-00-00-" + threadID + ".jsonl");
    }

    // Made on first use, so a test can lay out files and set the clock before the observer exists.
    CodexActivityObserver& observer()
    {
        if (!m_observer) {
            m_observer = std::make_unique<CodexActivityObserver>(qs(home()), m_probe.activityHint(),
                                                                 m_probe.callback(), m_probe.options());
        }
        return *m_observer;
    }

    // Configures the one session and waits for the publication that follows.
    CodexActivitySnapshot follow()
    {
        // Taken before configure, so a second follow in the same test waits for a new publication
        // and is not satisfied by an old one.
        const auto seen = m_probe.published.size();
        observer().configure({{sessionID(), qs(logPath())}});
        return publicationAfter(seen);
    }

    // The last publication once there are more than `seen`.
    CodexActivitySnapshot publicationAfter(qsizetype seen)
    {
        // A publication that has already arrived ends the loop without a wait. The result is the
        // latest one, which may be later than number seen + 1.
        while (m_probe.published.size() <= seen) {
            if (!m_published.wait(patience)) {
                ADD_FAILURE() << "no publication";
                // The default snapshot lets the caller go on to its own checks instead of waiting
                // forever.
                return {};
            }
        }
        return last();
    }

    // count is the total since the test began, not the number of further hints. False means that a
    // whole wait passed without one.
    bool hintsReach(qsizetype count)
    {
        while (m_probe.hints.size() < count) {
            if (!m_hinted.wait(patience))
                return false;
        }
        return true;
    }

    CodexActivitySnapshot last() const
    {
        // A missing session and a default snapshot look alike to the caller, so tests of a removal
        // look at the map itself.
        if (m_probe.published.isEmpty() || !m_probe.published.last().contains(sessionID()))
            return {};
        return m_probe.published.last().value(sessionID());
    }

    test::TemporaryDirectory m_root;
    test::ObserverProbe m_probe;
    QSignalSpy m_published{&m_probe, &test::ObserverProbe::didPublish};
    QSignalSpy m_hinted{&m_probe, &test::ObserverProbe::didHint};
    // Declared last so that it is destroyed first, while the probe whose clocks it reads and the
    // directory it watches still exist.
    std::unique_ptr<CodexActivityObserver> m_observer;
};

TEST_F(CodexActivityObserverTest, AdmitsOnlyTheSessionsOwnLogBelowSessionsWithoutLinks)
{
    const std::string sessions = m_root.file("home/sessions");
    fs::create_directories(m_root.file("elsewhere"));
    fs::create_directory_symlink(sessions + "/2025/06/01", sessions + "/linked");
    fs::create_directory_symlink(m_root.file("elsewhere"), sessions + "/outside");
    const std::string name = "rollout-2025-06-01T10-00-00-" + thread + ".jsonl";
    // The links below lead to files that exist, so their refusal is due to the link and not to a
    // missing file.
    for (const auto& path : {logPath(), sessions + "/outside/" + name, m_root.file("elsewhere/" + name)})
        test::writeFile(path, "");
    fs::create_symlink(logPath(), sessions + "/2025/" + name);

    const QString allowed = qs(sessions);
    // An ID in capitals still admits the log. Steps through ".." are allowed if the path ends up
    // below sessions: 2025/06/../06/01 is admitted, ../sessions-other is not.
    const std::vector<std::tuple<QString, std::string, bool>> cases{
        {sessionID(), logPath(), true},
        {sessionID(uuid(7)), logPath(), false},
        {u"codex-live:0f8fad5b"_s, sessions + "/2025/06/01/0f8fad5b.jsonl", false},
        {u"local-directory:codex:"_s + qs(thread), logPath(), false},
        {sessionID(), sessions + "/2025/06/01/rollout-" + thread + ".JSONL", false},
        {sessionID(), sessions + "/2025/06/01/rollout-" + thread + ".json", false},
        {sessionID(), sessions + "/2025/06/01/rollout-" + uuid(3) + ".jsonl", false},
        {u"codex-live:0F8FAD5B-D9CB-469F-A165-70867728950E"_s, logPath(), true},
        {sessionID(), m_root.file("elsewhere/" + name), false},
        {sessionID(), sessions + "/outside/" + name, false},
        {sessionID(), sessions + "/linked/" + name, false},
        {sessionID(), sessions + "/2025/" + name, false},
        {sessionID(), sessions + "/2025/06/../06/01/" + name, true},
        {sessionID(), sessions + "/../sessions-other/" + name, false},
    };
    for (const auto& [id, path, admitted] : cases)
        EXPECT_EQ(CodexActivityObserver::isAllowed(qs(path), id, allowed), admitted)
            << id.toStdString() << " " << path;

    // A log it does not admit is never watched.
    observer().configure({{sessionID(), qs(sessions + "/linked/" + name)}});
    // Even a configuration with nothing admitted publishes, namely an empty map, and the wait
    // relies on that.
    publicationAfter(0);
    EXPECT_TRUE(m_probe.published.last().isEmpty());
}

TEST_F(CodexActivityObserverTest, AFirstReadTakesTheLastWindowWithoutItsPartialFirstLine)
{
    // Before the window: an end of turn "a" that must never be read. Straddling its start: a
    // line whose part inside the window reads as a complete end of turn "a" again. Either,
    // read, would keep the later start of "a" out.
    std::string log = completed("a", 1) + "\n";
    // Stops 4000 bytes short of the room beside the window, so the finished log stays just below 1
    // MiB.
    while (log.size() < 1024 * 1024 - window - 4000)
        log += filler(1000);
    const std::string tail = completed("a", 5);
    log += std::string(1000, 'x') + tail + "\n";
    // The window opens exactly where tail begins, 1000 bytes into the line of x. From there to the
    // newline the bytes parse as a complete event, so only dropping everything up to the first
    // newline keeps it out.
    const std::size_t windowStart = log.size() - tail.size() - 1;
    std::string rest = started("a", 10) + "\n";
    const std::size_t restSize = window - tail.size() - 1;
    // Stopping 1200 bytes early leaves 200 to 1199 bytes for the last filler, enough for its 88
    // fixed bytes. Filling up further could leave too few.
    while (rest.size() + 1200 <= restSize)
        rest += filler(1000);
    rest += filler(restSize - rest.size());
    log += rest;
    // Guards the layout: a few bytes off, the window would cut tail itself and the case would no
    // longer be tested.
    ASSERT_EQ(log.size() - window, windowStart);
    test::writeFile(logPath(), log);
    m_probe.now = at(11);

    const auto snapshot = follow();
    EXPECT_EQ(snapshot.phase, SessionPhase::running);
    EXPECT_EQ(snapshot.turnID, u"a"_s);
    EXPECT_EQ(snapshot.lastActivityAt, at(10));
    // A first read is published without a hint; hints belong to later changes of the log.
    EXPECT_TRUE(m_probe.hints.isEmpty());
}

TEST_F(CodexActivityObserverTest, ASmallLogIsReadFromItsStartAndALineInTwoWritesOnce)
{
    test::writeFile(logPath(), started("a", 0) + "\n");
    EXPECT_EQ(follow().phase, SessionPhase::running);

    // Half a line: waiting, not consumed (it would not parse and would reset the state).
    const std::string line = item("a", "AgentMessage", 5) + "\n";
    append(logPath(), line.substr(0, 40));
    // The hint shows that the half line was noticed. Without this wait both writes could be read
    // together and the split would go untested.
    ASSERT_TRUE(hintsReach(1));
    append(logPath(), line.substr(40));
    // The half line brought a hint but no publication, so the whole line must bring the second
    // one.
    const auto snapshot = publicationAfter(1);
    EXPECT_EQ(snapshot.phase, SessionPhase::running);
    EXPECT_EQ(snapshot.lastActivityAt, at(5));
    EXPECT_EQ(snapshot.evidenceLabel, LuneL(u"Codex 本轮有新活动"_s));
}

TEST_F(CodexActivityObserverTest, ARewriteInPlaceStartsAFreshReducerAndHints)
{
    test::writeFile(logPath(), started("a", 0) + "\n" + completed("a", 3) + "\n");
    EXPECT_EQ(follow().phase, SessionPhase::turnEnded);
    struct stat before
    {};
    ::stat(logPath().c_str(), &before);

    // Earlier than the last event: only a fresh reducer takes it.
    rewrite(logPath(), started("b", 2) + "\n");
    struct stat after
    {};
    ::stat(logPath().c_str(), &after);
    // The same inode shows that the file was rewritten and not replaced, so the observer cannot go
    // by the inode to notice it.
    ASSERT_EQ(after.st_ino, before.st_ino);
    auto snapshot = publicationAfter(1);
    // Truncating and writing are separate steps, so the observer may find the file empty and
    // publish that first. Keep waiting until turn "b" shows.
    while (snapshot.turnID != u"b"_s && m_published.wait(patience))
        snapshot = last();
    EXPECT_EQ(snapshot.phase, SessionPhase::running);
    EXPECT_EQ(snapshot.runStartedAt, at(2));
    ASSERT_TRUE(hintsReach(1));
    EXPECT_EQ(m_probe.hints, QStringList{sessionID()});
}

TEST_F(CodexActivityObserverTest, MoreThanAWindowAppendedRestartsOnTheLastWindow)
{
    test::writeFile(logPath(), started("a", 0) + "\n");
    EXPECT_EQ(follow().phase, SessionPhase::running);

    // The end of turn "a" lies before the last window: read, it would keep the item out.
    std::string more = completed("a", 1) + "\n";
    // At least 272144 bytes follow the old content, which pushes the end of "a" out of the last
    // 262144.
    while (more.size() < window + 10000)
        more += filler(1000);
    append(logPath(), more + item("a", "AgentMessage", 2) + "\n");
    const auto snapshot = publicationAfter(1);
    // The restarted reducer has seen neither the start nor the end of "a", and the item alone
    // establishes no phase, activity or turn.
    EXPECT_EQ(snapshot.phase, SessionPhase::unknown);
    EXPECT_EQ(snapshot.lastActivityAt, std::nullopt);
    EXPECT_EQ(snapshot.turnID, std::nullopt);
}

TEST_F(CodexActivityObserverTest, AnOverlongLineInvalidates)
{
    test::writeFile(logPath(), started("a", 0) + "\n");
    EXPECT_EQ(follow().phase, SessionPhase::running);
    // 200011 bytes without a newline are still held as an unfinished line. The second append makes
    // it 300011, and then the running state is given up.
    append(logPath(), "{\"output\":\"" + std::string(200000, 'o'));
    ASSERT_TRUE(hintsReach(1));
    append(logPath(), std::string(100000, 'o'));
    const auto snapshot = publicationAfter(1);
    EXPECT_EQ(snapshot.phase, SessionPhase::unknown);
    EXPECT_EQ(snapshot.lastActivityAt, std::nullopt);
}

TEST_F(CodexActivityObserverTest, ARenamedOrDeletedLogLeavesTheMapAtOnce)
{
    const std::vector<std::function<void(const std::string&)>> removals{
        [](const std::string& path) { fs::rename(path, path + ".moved"); },
        [](const std::string& path) { fs::remove(path); },
        [](const std::string& path) {
            // Another holder keeps the file alive: only its link count tells.
            const int holder = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            fs::remove(path);
            ::close(holder);
        },
    };
    // All removals share one observer, so each round also checks that a log which reappears is
    // followed again.
    for (std::size_t index = 0; index < removals.size(); ++index) {
        SCOPED_TRACE(index);
        test::writeFile(logPath(), started("a", 0) + "\n");
        EXPECT_EQ(follow().phase, SessionPhase::running);
        removals[index](logPath());
        // Publications reach the probe only while the event loop runs, so the count taken here
        // cannot yet include the one this removal causes.
        publicationAfter(m_probe.published.size());
        EXPECT_TRUE(m_probe.published.last().isEmpty());
        EXPECT_EQ(inotifyWatches(), 0);
    }
}

TEST_F(CodexActivityObserverTest, HintsAreThrottledAndIdleTicksDeliverNothing)
{
    test::writeFile(logPath(), started("a", 0) + "\n");
    follow();
    append(logPath(), item("a", "AgentMessage", 2) + "\n");
    ASSERT_EQ(publicationAfter(1).lastActivityAt, at(2));
    ASSERT_TRUE(hintsReach(1));

    // 10 s later: published at once, hinted only once 30 s have passed.
    m_probe.uptime = 1010;
    append(logPath(), item("a", "Reasoning", 3) + "\n");
    EXPECT_EQ(publicationAfter(2).lastActivityAt, at(3));
    // Nothing has changed and the clock stands still; the total of four below shows that these
    // ticks published nothing.
    for (int tick = 0; tick < 10; ++tick)
        observer().tick();
    // Past the lease of the last event the phase turned unknown: one publication.
    m_probe.now = at(64);
    observer().tick();
    EXPECT_EQ(publicationAfter(3).phase, SessionPhase::unknown);
    // One from follow, two from the appended items and one from the expired phase.
    EXPECT_EQ(m_probe.published.size(), 4);
    EXPECT_EQ(m_probe.hints.size(), 1);

    // The first hint went out at uptime 1000. At 1010 the next was held back; at 1040 the pause is
    // over, and a tick delivers it without a new change to the file.
    m_probe.uptime = 1040;
    observer().tick();
    ASSERT_TRUE(hintsReach(2));
    EXPECT_EQ(m_probe.hints, QStringList({sessionID(), sessionID()}));
}

TEST_F(CodexActivityObserverTest, OneConfigurationWatchesAtMostAHundredNewLogs)
{
    QHash<QString, QString> sessions;
    for (int number = 0; number < 150; ++number) {
        test::writeFile(logPath(uuid(number)), started("a", 0) + "\n");
        sessions.insert(sessionID(uuid(number)), qs(logPath(uuid(number))));
    }
    observer().configure(sessions);
    publicationAfter(0);
    // The limit applies to one configuration: of 150 sessions asked for, 100 are followed and the
    // rest are left out, not queued.
    EXPECT_EQ(m_probe.published.last().size(), 100);
    EXPECT_EQ(inotifyWatches(), 100);
    for (const auto& snapshot : m_probe.published.last())
        EXPECT_EQ(snapshot.phase, SessionPhase::running);

    // Sessions no longer asked for are dropped, with their watches.
    QHash<QString, QString> others;
    // The order of a QHash is not fixed, so the 50 sessions left out are read from the publication
    // and not assumed.
    for (auto entry = sessions.cbegin(); entry != sessions.cend(); ++entry) {
        if (!m_probe.published.last().contains(entry.key()))
            others.insert(entry.key(), entry.value());
    }
    observer().configure(others);
    publicationAfter(1);
    auto kept = m_probe.published.last().keys();
    auto asked = others.keys();
    // Keys come in hash order, so both lists are sorted before they are compared.
    kept.sort();
    asked.sort();
    EXPECT_EQ(kept, asked);
    // The 100 old watches are gone and 50 new ones are held; a leak would show as a higher count.
    EXPECT_EQ(inotifyWatches(), 50);

    observer().stop();
    // Neither this nor the tick may leave a watch behind after stop, which the count after
    // destruction confirms.
    observer().configure(sessions);
    observer().tick();
    m_observer.reset();
    EXPECT_EQ(inotifyWatches(), 0);
}

} // namespace

} // namespace codexActivityObserverTest
