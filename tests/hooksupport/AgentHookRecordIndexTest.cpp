// Appending judges a record unchanged since an earlier append by what that one learnt, and checks
// every other record in full: the checks an index saves are made again as soon as a file changes.
#include "hooksupport/AgentHookEventQueue.h"
#include "hooksupport/Uuid.h"
#include "testsupport/AccessList.h"
#include "testsupport/HookRoot.h"
#include "testsupport/TemporaryDirectory.h"

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrolune::agentHookRecordIndexTest {
namespace {

using test::firstGeneration;
using test::secondGeneration;

class AgentHookRecordIndexTest : public ::testing::Test
{
protected:
    AgentHookRecordIndexTest()
    {
        m_root.writeConnection("claude", true, firstGeneration);
        m_root.writeConnection("cursor", true, firstGeneration);
        ::mkdir(m_root.file("events").c_str(), 0700);
    }

    // A record received `age` seconds ago; whole-and-a-half seconds keep its encoded size
    // the same for every age of the same number of digits.
    AgentHookEnvelope envelope(const std::string& session, double age = 10,
                               AgentHookProvider provider = AgentHookProvider::claude) const
    {
        AgentHookEnvelope result;
        result.provider = provider;
        result.generation = firstGeneration;
        result.receiptID = Uuid::random().text();
        result.receivedAt = std::floor(m_now) + 0.5 - age;
        result.kind = AgentHookEventKind::turnEnded;
        result.sessionID = session;
        return result;
    }

    std::string path(const AgentHookEnvelope& record) const
    {
        return m_root.file("events/" + record.receiptID + ".json");
    }

    bool stored(const AgentHookEnvelope& record) const
    {
        struct stat status
        {};
        return ::lstat(path(record).c_str(), &status) == 0;
    }

    void append(const std::string& session, AgentHookProvider provider = AgentHookProvider::claude) const
    {
        AgentHookEventQueue(m_root.path()).append(envelope(session, 10, provider), m_now);
    }

    // Dates the index after every change made so far, as if it had been written later: each
    // record it lists, unchanged since, is then judged by it alone.
    void ageIndex() const
    {
        const timespec later[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(unixFromInstant(m_now)) + 60, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, m_root.file("events/records.index").c_str(), later, 0), 0);
    }

    // The names of events/ that `body` opened.
    std::set<std::string> openedBy(const std::function<void()>& body) const
    {
        const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        EXPECT_GE(::inotify_add_watch(watch, m_root.file("events").c_str(), IN_OPEN), 0);
        body();
        std::set<std::string> names;
        alignas(inotify_event) char buffer[65536];
        for (;;) {
            const ssize_t count = ::read(watch, buffer, sizeof buffer);
            if (count <= 0)
                break;
            for (ssize_t offset = 0; offset < count;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                if (event->len > 0)
                    names.insert(event->name);
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        ::close(watch);
        return names;
    }

    test::TemporaryDirectory m_temporary;
    test::HookRoot m_root{m_temporary.path()};
    const Instant m_now = currentInstant();
};

TEST_F(AgentHookRecordIndexTest, OnlyARecordChangedSinceItWasIndexedIsReadAgain)
{
    const AgentHookEnvelope kept = envelope("kept");
    const AgentHookEnvelope touched = envelope("touched");
    for (const AgentHookEnvelope& record : {kept, touched})
        test::writeFile(path(record), record.encode());
    append("first");
    ageIndex();
    std::set<std::string> opened = openedBy([&] { append("second"); });
    EXPECT_FALSE(opened.contains(kept.receiptID + ".json"));
    EXPECT_FALSE(opened.contains(touched.receiptID + ".json"));

    ageIndex();
    ASSERT_EQ(::chmod(path(touched).c_str(), 0600), 0) << "a new change time, nothing else";
    opened = openedBy([&] { append("third"); });
    EXPECT_FALSE(opened.contains(kept.receiptID + ".json"));
    EXPECT_TRUE(opened.contains(touched.receiptID + ".json"));
    EXPECT_TRUE(stored(kept) && stored(touched));

    // An index torn by a write cut short is ignored whole, even where its lines still parse.
    const std::string index = m_root.file("events/records.index");
    test::writeFile(index, "torn.json 1 2 3 4 claude " + std::string(firstGeneration) + " 1\n" +
                               test::readFile(index));
    ageIndex();
    opened = openedBy([&] { append("torn"); });
    EXPECT_TRUE(opened.contains(kept.receiptID + ".json"));

    // An index that does not parse only costs the reads it would have saved.
    test::writeFile(m_root.file("events/records.index"),
                    kept.receiptID + ".json 1 2 3 4 claude " + firstGeneration + " x\n\n \ngarbage\n");
    opened = openedBy([&] { append("fourth"); });
    EXPECT_TRUE(opened.contains(kept.receiptID + ".json"));
    EXPECT_TRUE(stored(kept) && stored(touched));
}

// Each change a read would refuse, made after the record was indexed, removes the record.
TEST_F(AgentHookRecordIndexTest, ARecordChangedAfterIndexingIsCheckedInFull)
{
    const std::string outside = m_temporary.file("outside");
    struct Case
    {
        const char* name;
        // Changes the record at the path; false when the file system cannot.
        std::function<bool(const std::string&)> change;
        bool kept;
    };
    for (const Case& c : {
             Case{"unchanged", [](const std::string&) { return true; }, true},
             Case{"readable by the group",
                  [](const std::string& file) { return ::chmod(file.c_str(), 0640) == 0; }, false},
             Case{"granted by an access list",
                  [](const std::string& file) { return test::grantByAccessList(file); }, false},
             Case{"linked elsewhere",
                  [&](const std::string& file) { return ::link(file.c_str(), outside.c_str()) == 0; }, false},
             Case{"expired in place, same size",
                  [&](const std::string& file) {
                      AgentHookEnvelope old = AgentHookEnvelope::decode(test::readFile(file));
                      old.receivedAt -= 400;
                      const std::string bytes = old.encode();
                      EXPECT_EQ(bytes.size(), test::readFile(file).size());
                      test::writeFile(file, bytes);
                      return true;
                  },
                  false},
             Case{"its generation retired",
                  [&](const std::string&) {
                      m_root.writeConnection("claude", true, secondGeneration);
                      return true;
                  },
                  false},
         }) {
        SCOPED_TRACE(c.name);
        m_root.writeConnection("claude", true, firstGeneration);
        ::unlink(outside.c_str());
        for (const std::string& name : test::directoryEntries(m_root.file("events")))
            ::unlink(m_root.file("events/" + name).c_str());
        const AgentHookEnvelope record = envelope("record");
        test::writeFile(path(record), record.encode());
        append("first");
        ageIndex();
        // Only access lists may be missing from the file system under test.
        if (!c.change(path(record)))
            continue;
        append("second", AgentHookProvider::cursor);
        EXPECT_EQ(stored(record), c.kept);
    }
}

} // namespace
} // namespace ferrolune::agentHookRecordIndexTest
