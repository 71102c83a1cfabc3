#include "core/storage/ArchiveSnapshot.h"

#include <functional>
#include <gtest/gtest.h>
#include <sys/sysmacros.h>

namespace archiveSnapshotTest {

using namespace ferrolune;

namespace {

// Two looks at a file describe the same file exactly when neither its identity nor its
// modification or change time moved; reading it (its access time) does not count.
TEST(ArchiveSnapshot, TwoLooksDescribeOneFileUnlessItWasReplacedOrTouched)
{
    const struct
    {
        const char* name;
        std::function<void(struct stat&)> change;
        bool same;
    } cases[] = {
        {"nothing moved", [](struct stat&) {}, true},
        {"read since", [](struct stat& s) { s.st_atim.tv_sec += 5; }, true},
        // Linux device numbers use 64 bits: a major number above 4095 lands in the upper half,
        // where a 32-bit copy would lose it and take two devices for one.
        {"device differing in the upper half only", [](struct stat& s) { s.st_dev = makedev(8 + 4096, 1); },
         false},
        {"another inode", [](struct stat& s) { s.st_ino += 1; }, false},
        {"modified within the second", [](struct stat& s) { s.st_mtim.tv_nsec += 1; }, false},
        {"modified a second later", [](struct stat& s) { s.st_mtim.tv_sec += 1; }, false},
        {"status changed within the second", [](struct stat& s) { s.st_ctim.tv_nsec += 1; }, false},
        {"status changed a second later", [](struct stat& s) { s.st_ctim.tv_sec += 1; }, false},
    };
    struct stat first = {};
    first.st_dev = makedev(8, 1);
    first.st_ino = 42;
    first.st_mtim = {1700000000, 500};
    first.st_ctim = {1700000000, 700};
    for (const auto& look : cases) {
        SCOPED_TRACE(look.name);
        struct stat second = first;
        look.change(second);
        EXPECT_EQ(ArchiveSnapshot::describe(first) == ArchiveSnapshot::describe(second), look.same);
    }
}

} // namespace

} // namespace archiveSnapshotTest
