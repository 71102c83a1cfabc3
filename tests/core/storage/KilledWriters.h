#pragma once

#include "testsupport/Processes.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <dirent.h>
#include <gtest/gtest.h>
#include <initializer_list>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace ferrolune::test {

// Kills writers of a file at arbitrary points of a replacement, `iterations` times. Child
// number i calls `write(n)` for n = i * 1000, i * 1000 + 1, … until it is killed after
// completing none or one of them; then `check(i * 1000)` looks at what is on disk. A writer
// that throws ends its child with status 2, which fails the test.
template <typename Write, typename Check>
void killWritersMidway(int iterations, std::uint32_t seed, Write&& write, Check&& check)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> writesBeforeKill(0, 1);
    std::uniform_int_distribution<long> spin(0, 400000);
    for (int iteration = 1; iteration <= iterations; ++iteration) {
        SCOPED_TRACE(iteration);
        int progress[2];
        ASSERT_EQ(::pipe(progress), 0);
        const int first = iteration * 1000;
        const pid_t child = forkQuietly();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(progress[0]);
            for (int n = first;; ++n) {
                try {
                    write(n);
                } catch (...) {
                    ::_exit(2);
                }
                const char byte = 'w';
                (void)!::write(progress[1], &byte, 1);
            }
        }
        ::close(progress[1]);
        // Let it complete some writes, then kill it at an arbitrary point of the next.
        char byte = 0;
        for (int done = writesBeforeKill(random); done >= 0; --done)
            ASSERT_EQ(::read(progress[0], &byte, 1), 1) << "the writer stopped on its own";
        for (long turn = spin(random); turn > 0; --turn)
            std::atomic_signal_fence(std::memory_order_seq_cst);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(progress[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed with status " << WEXITSTATUS(status);
        check(first);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

// Temporaries of killed writers may stay, but never under a data file's name: `directory`
// holds only `names` and the writer's temporaries.
inline void expectOnlyFilesAndTemporaries(const std::string& directory,
                                          std::initializer_list<std::string> names)
{
    DIR* listing = ::opendir(directory.c_str());
    ASSERT_NE(listing, nullptr);
    while (const auto* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        bool known = name == "." || name == ".." || name.starts_with(".ferrolune-write-");
        for (const std::string& expected : names)
            known = known || name == expected;
        EXPECT_TRUE(known) << name;
    }
    ::closedir(listing);
}

} // namespace ferrolune::test
