#include "core/storage/ArchiveSnapshot.h"

#include <gtest/gtest.h>
#include <sys/sysmacros.h>

namespace archiveSnapshotTest {

using namespace ferrolune;

namespace {

// Linux device numbers use 64 bits: a major number above 4095 lands in the upper half, where a
// 32-bit copy would lose it and take two devices for one.
TEST(ArchiveSnapshot, FilesOnDevicesThatDifferOnlyInTheUpperBitsDiffer)
{
    struct stat first = {};
    first.st_dev = makedev(8, 1);
    first.st_ino = 42;
    struct stat second = first;
    second.st_dev = makedev(8 + 4096, 1);
    ASSERT_EQ(static_cast<std::uint32_t>(first.st_dev), static_cast<std::uint32_t>(second.st_dev));

    EXPECT_NE(ArchiveSnapshot::describe(first), ArchiveSnapshot::describe(second));
    EXPECT_EQ(ArchiveSnapshot::describe(second).device, second.st_dev);
    EXPECT_EQ(ArchiveSnapshot::describe(first), ArchiveSnapshot::describe(first));
}

} // namespace

} // namespace archiveSnapshotTest
