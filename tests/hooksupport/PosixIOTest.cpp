/*
 * Exercises reading, writing and polling helpers on pipes and a temporary file, in several tests
 * while signals cut the blocking calls short. Those tests first install a scoped SIGUSR1 handler,
 * then let a second thread signal the thread under test, either until a shared flag is set or for
 * a fixed number of handler runs. Transferred bytes are compared with a repeating pattern, so that
 * a lost, doubled or misplaced piece shows. The remaining tests cover reported errors, reads at an
 * offset and the bare transfer loop, which is driven by a scripted callback.
 */
#include "hooksupport/PosixIO.h"

#include "hooksupport/FileDescriptor.h"
#include "testsupport/TemporaryDirectory.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace posixIOTest {

using namespace ferrolune;
using namespace ferrolune::test;

namespace {

struct Pipe
{
    Pipe()
    {
        int ends[2] = {-1, -1};
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        readEnd.reset(ends[0]);
        writeEnd.reset(ends[1]);
    }
    FileDescriptor readEnd;
    FileDescriptor writeEnd;
};

// How often the handler below ran.
std::atomic<int> interruptions = 0;

// A handler without SA_RESTART, so a blocked read or write returns early with EINTR or a
// partial count, as it does in a program that handles signals.
class InterruptingSignal final
{
public:
    // Must be constructed before any thread sends SIGUSR1 and outlive the last signal, since the
    // default action of SIGUSR1 ends the whole process.
    InterruptingSignal()
    {
        struct sigaction action = {};
        action.sa_handler = [](int) { interruptions.fetch_add(1); };
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGUSR1, &action, &m_previous);
    }
    ~InterruptingSignal() { ::sigaction(SIGUSR1, &m_previous, nullptr); }
    InterruptingSignal(const InterruptingSignal&) = delete;
    InterruptingSignal& operator=(const InterruptingSignal&) = delete;

private:
    struct sigaction m_previous = {};
};

// Signals `thread` over and over until `done`, so its blocking calls are cut short.
void interruptUntil(pthread_t thread, const std::atomic<bool>& done)
{
    while (!done.load()) {
        ::pthread_kill(thread, SIGUSR1);
        // The pause lets the signalled thread get some work done between two interruptions.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// Signals `thread` `times` times, each time waiting until the handler has run.
void interrupt(pthread_t thread, int times)
{
    for (int count = 0; count < times; ++count) {
        // Pending signals of one kind merge into one, so sending without waiting could run the
        // handler fewer than `times` times. The counter is shared by the process, so this count
        // holds only with a single sender.
        const int before = interruptions.load();
        ::pthread_kill(thread, SIGUSR1);
        while (interruptions.load() == before)
            std::this_thread::yield();
    }
}

// The period of 23 divides neither the 7000-byte pieces nor the 4096-byte reads used below.
// Dropping one piece of 7000 shifts the letters by 7000 % 23 = 8, which the comparison notices.
std::string pattern(std::size_t size)
{
    std::string data(size, '\0');
    for (std::size_t index = 0; index < size; ++index)
        data[index] = static_cast<char>('a' + index % 23);
    return data;
}

TEST(PosixIO, ReadFullyCollectsPiecesAndSurvivesSignalsUntilTheEnd)
{
    const InterruptingSignal signal;
    Pipe pipe;
    const std::string data = pattern(300000);
    std::atomic<bool> done = false;
    // Taken here because inside the lambda pthread_self would name the writer thread.
    const pthread_t reader = ::pthread_self();
    std::thread writer([&] {
        std::thread interrupter(interruptUntil, reader, std::cref(done));
        // Pieces with pauses: the reader blocks in between and is interrupted there.
        for (std::size_t position = 0; position < data.size(); position += 7000) {
            // substr clamps at the end: 300000 is 42 pieces of 7000 and a last one of 6000.
            const std::string_view piece = std::string_view(data).substr(position, 7000);
            EXPECT_TRUE(PosixIO::writeFully(pipe.writeEnd.get(), piece));
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        // Closing the only write end gives the reader its end of file. Without it readFully would
        // wait for the 10 extra bytes it asks for, and the join below would never be reached.
        pipe.writeEnd.reset();
        done = true;
        interrupter.join();
    });

    std::string received(data.size() + 10, '\0');
    const ssize_t count = PosixIO::readFully(pipe.readEnd.get(), received.data(), received.size());
    writer.join();
    ASSERT_EQ(count, static_cast<ssize_t>(data.size()));
    received.resize(static_cast<std::size_t>(count));
    EXPECT_EQ(received, data);
}

TEST(PosixIO, WriteFullyContinuesAfterInterruptedPartialWrites)
{
    const InterruptingSignal signal;
    Pipe pipe;
    // Far more than a pipe holds, so the write blocks and a signal cuts it short midway.
    const std::string data = pattern(4 * 1024 * 1024);
    std::atomic<bool> done = false;
    bool written = false;
    std::thread writer([&] { written = PosixIO::writeFully(pipe.writeEnd.get(), data); });
    std::thread interrupter(interruptUntil, writer.native_handle(), std::cref(done));

    std::string received;
    char buffer[4096];
    // Counts bytes instead of waiting for the end of file, as the write end stays open until the
    // test is over.
    while (received.size() < data.size()) {
        const ssize_t count = PosixIO::readSome(pipe.readEnd.get(), buffer, sizeof buffer);
        ASSERT_GT(count, 0);
        received.append(buffer, static_cast<std::size_t>(count));
    }
    done = true;
    // The interrupter has to stop before the writer is joined, because a joined thread's handle
    // may no longer be signalled.
    interrupter.join();
    writer.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(received, data);
}

TEST(PosixIO, WriteFullyReportsTheSystemsError)
{
    Pipe pipe;
    pipe.readEnd.reset();
    // Writing to a pipe without a reader raises SIGPIPE, which would end the process by default;
    // ignored, it leaves just the EPIPE error.
    const auto previous = ::signal(SIGPIPE, SIG_IGN);
    errno = 0;
    EXPECT_FALSE(PosixIO::writeFully(pipe.writeEnd.get(), "lost"));
    EXPECT_EQ(errno, EPIPE);
    ::signal(SIGPIPE, previous);

    errno = 0;
    char byte = 0;
    EXPECT_EQ(PosixIO::readFully(-1, &byte, 1), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST(PosixIO, ReadAtReadsFromTheOffsetWithoutMovingThePosition)
{
    TemporaryDirectory directory;
    const std::string path = directory.file("file");
    writeFile(path, "0123456789");
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(file.valid());

    struct Row
    {
        off_t offset;
        std::size_t size;
        std::string expected;
    };
    // The third row asks for 5 bytes where 2 remain and gets a short count. Offsets 10, the exact
    // end, and 20, beyond it, both give 0 and no error.
    const Row rows[] = {
        {0, 4, "0123"}, {6, 4, "6789"}, {8, 5, "89"}, {10, 3, ""}, {20, 3, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.offset);
        std::string buffer(row.size, '\0');
        const ssize_t count = PosixIO::readAt(file.get(), buffer.data(), buffer.size(), row.offset);
        ASSERT_GE(count, 0);
        buffer.resize(static_cast<std::size_t>(count));
        EXPECT_EQ(buffer, row.expected);
    }
    EXPECT_EQ(::lseek(file.get(), 0, SEEK_CUR), 0);

    Pipe pipe;
    char byte = 0;
    errno = 0;
    // A pipe has no offsets to read from, so this is an error and not an empty read.
    EXPECT_EQ(PosixIO::readAt(pipe.readEnd.get(), &byte, 1, 0), -1);
    EXPECT_EQ(errno, ESPIPE);
}

TEST(PosixIO, PollWaitsThroughSignalsUntilItsEventComes)
{
    const InterruptingSignal signal;
    Pipe pipe;
    const pthread_t poller = ::pthread_self();
    std::thread writer([&] {
        // The byte comes only after 200 handler runs, so a poll that gave up at a signal would
        // return without its event.
        interrupt(poller, 200);
        EXPECT_TRUE(PosixIO::writeFully(pipe.writeEnd.get(), "x"));
    });
    pollfd entry{pipe.readEnd.get(), POLLIN, 0};
    const int ready = PosixIO::poll(&entry, 1, -1);
    writer.join();
    EXPECT_EQ(ready, 1);
    EXPECT_NE(entry.revents & POLLIN, 0);
}

TEST(PosixIO, PollEndsWhenItsTimeIsUpThoughSignalsKeepComing)
{
    const InterruptingSignal signal;
    Pipe pipe;
    std::atomic<bool> done = false;
    // A wait that started its whole time afresh after each signal would never end here.
    std::thread interrupter(interruptUntil, ::pthread_self(), std::cref(done));
    pollfd entry{pipe.readEnd.get(), POLLIN, 0};
    // 50 milliseconds, with a signal about every 200 microseconds.
    const int ready = PosixIO::poll(&entry, 1, 50);
    done = true;
    interrupter.join();
    EXPECT_EQ(ready, 0);
    EXPECT_EQ(entry.revents, 0);
}

TEST(PosixIO, TransferFullyStopsAtTheEndAndRepeatsInterruptions)
{
    int calls = 0;
    // Moves 3 bytes a call, interrupted every other call, and ends after 10.
    const auto transfer = [&](std::size_t done) -> ssize_t {
        if (++calls % 2 == 0) {
            errno = EINTR;
            return -1;
        }
        return done >= 10 ? 0 : 3;
    };
    // Calls 1, 3 and 5 move 3 bytes each and calls 2 and 4 are interrupted, which makes 9 without
    // ever reaching the end.
    EXPECT_EQ(PosixIO::transferFully(9, transfer), 9);
    // The first run leaves the count at 5, so without the reset the next run would begin with an
    // interruption.
    calls = 0;
    // At 9 bytes the callback still moves 3 more, so the end is reported at 12 and the total falls
    // short of 100.
    EXPECT_EQ(PosixIO::transferFully(100, transfer), 12);
}

} // namespace

} // namespace posixIOTest
