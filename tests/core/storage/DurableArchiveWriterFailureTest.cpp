/*
 * Interrupts a durable write at chosen steps and checks what is left of the file, its backup and
 * the temporaries. A fixture puts known contents on disk, then runs one write of "new" with a
 * handler behind the write seam. That handler either returns true to make a step fail, or changes
 * the disk itself and returns false. The tables pair the n-th occurrence of a step with the
 * expected contents.
 */
#include "core/storage/ArchiveWriteSeam.h"
#include "core/storage/DurableArchiveWriter.h"
#include "tests/core/storage/StorageTestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

namespace durableArchiveWriterFailureTest {

using namespace ferrolune;
using namespace ferrolune::test;
using Case = ArchiveWriteError::Case;
using Step = ArchiveWriteSeam::Step;

namespace {

// A file "file.json" holding "current" with "previous" in its backup, or no
// file at all, and a way to run one write with the seam installed.
class Interrupted
{
public:
    explicit Interrupted(bool withFile)
    {
        // A backup only appears when an existing target is replaced, so two writes are needed: the
        // first puts "previous" in the target, the second moves it to the backup.
        if (withFile) {
            DurableArchiveWriter::write("previous", qpath(target()));
            DurableArchiveWriter::write("current", qpath(target()));
        }
    }
    std::string target() const { return m_directory.file("file.json"); }
    std::string backup() const { return target() + ".bak"; }
    std::vector<std::string> temporaries() const { return temporariesIn(m_directory.path()); }

    // Writes "new" while `handler` sees the n-th occurrence of each step.
    std::optional<Case> write(const std::function<bool(Step, int)>& handler)
    {
        // Counting starts afresh with each call, and the first occurrence arrives as 1. The stored
        // handler refers to this map and to the parameter by reference, so it is usable only until
        // the call returns; a later seam needs a new one assigned first.
        std::map<Step, int> seen;
        activeHandler = [&](Step step) { return handler(step, ++seen[step]); };
        const ArchiveWriteSeam::Scope seam(ArchiveWriteSeam::handler, &forwardStep);
        return archiveFailure([&] { DurableArchiveWriter::write("new", qpath(target())); });
    }

private:
    TemporaryDirectory m_directory;
};

struct FailingStep
{
    const char* name;
    Step step;
    // Counted from 1: for openTemporary, 1 is the temporary for the new content and 2 the one for
    // the backup.
    int occurrence;
    bool withFile;
    // An empty string also stands for a missing file, as in the first-write rows.
    const char* targetAfter;
    const char* backupAfter;
};

TEST(DurableArchiveWriterFailure, AFailedStepLeavesTheTargetAndNoTemporary)
{
    // Up to and including a failed backup rename, both files are as before. Once that rename has
    // succeeded the backup already holds "current", as the directory sync and target rename rows
    // show, so a failed write can cost the older backup but not the target.
    const FailingStep rows[] = {
        {"open temporary", Step::openTemporary, 1, true, "current", "previous"},
        {"open backup temporary", Step::openTemporary, 2, true, "current", "previous"},
        {"write temporary", Step::writeTemporary, 1, true, "current", "previous"},
        {"sync temporary", Step::syncTemporary, 1, true, "current", "previous"},
        {"sync backup temporary", Step::syncTemporary, 2, true, "current", "previous"},
        {"rename backup", Step::renameBackup, 1, true, "current", "previous"},
        {"sync directory after backup", Step::syncDirectory, 1, true, "current", "current"},
        {"rename target", Step::renameTarget, 1, true, "current", "current"},
        {"first write: write temporary", Step::writeTemporary, 1, false, "", ""},
        {"first write: rename target", Step::renameTarget, 1, false, "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Interrupted interrupted(row.withFile);
        EXPECT_EQ(
            interrupted.write([&](Step step, int n) { return step == row.step && n == row.occurrence; }),
            Case::unavailable);
        EXPECT_EQ(readFile(interrupted.target()), row.targetAfter);
        EXPECT_EQ(readFile(interrupted.backup()), row.backupAfter);
        EXPECT_TRUE(interrupted.temporaries().empty());
    }
}

// Once the final rename is done the new content is in place; a failed sync of
// the directory then only means it may not have reached the disk yet.
TEST(DurableArchiveWriterFailure, AFailedFinalDirectorySyncIsReportedAfterTheRename)
{
    Interrupted interrupted(true);
    // With an existing file the directory is synced twice, after the backup rename and after the
    // target rename; n == 2 picks the latter. The result unavailable therefore does not prove that
    // the old content is still in place.
    EXPECT_EQ(interrupted.write([](Step step, int n) { return step == Step::syncDirectory && n == 2; }),
              Case::unavailable);
    EXPECT_EQ(readFile(interrupted.target()), "new");
    EXPECT_EQ(readFile(interrupted.backup()), "current");
    EXPECT_TRUE(interrupted.temporaries().empty());
}

struct OutsideChange
{
    const char* name;
    bool withFile;
    // 1 is the check before the backup rename, 2 the one before the final rename. The first-write
    // row has no backup to rename and uses 1.
    int atVerify;
    std::function<void(const Interrupted&)> change;
    const char* targetAfter;
    const char* backupAfter;
};

TEST(DurableArchiveWriterFailure, AChangeFromOutsideDuringTheCallIsRefused)
{
    // Rewriting the target with the same bytes is refused too, so the check goes by more than
    // content. In the rows for check 2 the backup already reads "current", while the target keeps
    // what the outsider left, be it "theirs" or nothing.
    const OutsideChange rows[] = {
        {"target rewritten before backup rename", true, 1,
         [](const Interrupted& i) { writeFile(i.target(), "theirs"); }, "theirs", "previous"},
        {"target rewritten with the same bytes", true, 1,
         [](const Interrupted& i) { writeFile(i.target(), "current"); }, "current", "previous"},
        {"backup rewritten before backup rename", true, 1,
         [](const Interrupted& i) { writeFile(i.backup(), "theirs"); }, "current", "theirs"},
        {"backup removed before backup rename", true, 1,
         [](const Interrupted& i) { ::unlink(i.backup().c_str()); }, "current", ""},
        {"target rewritten before final rename", true, 2,
         [](const Interrupted& i) { writeFile(i.target(), "theirs"); }, "theirs", "current"},
        {"target removed before final rename", true, 2,
         [](const Interrupted& i) { ::unlink(i.target().c_str()); }, "", "current"},
        {"target created during a first write", false, 1,
         [](const Interrupted& i) { writeFile(i.target(), "theirs"); }, "theirs", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Interrupted interrupted(row.withFile);
        // The handler makes the change and still returns false, so no step is made to fail. The
        // refusal comes from the writer noticing the difference, hence changed and not
        // unavailable.
        EXPECT_EQ(interrupted.write([&](Step step, int n) {
            if (step == Step::verify && n == row.atVerify)
                row.change(interrupted);
            return false;
        }),
                  Case::changed);
        EXPECT_EQ(readFile(interrupted.target()), row.targetAfter);
        EXPECT_EQ(readFile(interrupted.backup()), row.backupAfter);
        EXPECT_TRUE(interrupted.temporaries().empty());
    }
}

} // namespace

} // namespace durableArchiveWriterFailureTest
