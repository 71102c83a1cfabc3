/*
 * Checks that a reader which lives through 200 random changes to a folder of session files gives
 * the same result as one built just for that read. Each step turns both reads into text with
 * outcome, compares them, and only then lets mutate change the folder, so a change made in one
 * step is judged in the next. The folder and the counter next carry over from step to step, and a
 * fixed seed makes the run repeatable.
 */
#include "../SessionsTestSupport.h"
#include "core/sessions/LocalSessionDirectoryReader.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace ferrolune {
namespace {

using test::now;
using test::nowUnix;
using test::qs;

// What a read returns, or the case it failed with, in a form gtest compares and prints.
std::string outcome(const LocalSessionDirectoryReader& reader)
{
    try {
        const LocalDirectorySnapshot snapshot = reader.read(AgentProvider::openCode, now);
        std::string text = "skipped " + std::to_string(snapshot.skippedFiles) + " limited " +
                           std::to_string(snapshot.limited) + "\n";
        // The text follows the order of the snapshot, so two reads that differ only in the order
        // of their sessions do not compare equal.
        for (const AgentSession& session : snapshot.sessions)
            text += (session.id + u' ' + session.title + u' ' + session.projectName + u' ' +
                     QString::number(session.updatedAt, 'f', 3) + u'\n')
                        .toStdString();
        return text;
    } catch (const LocalDirectoryError& error) {
        // A failure becomes text too, so both readers may fail as long as the reason is the same.
        // An exception of another type escapes and fails the test.
        return "error " + std::to_string(static_cast<int>(error.reason()));
    }
}

// Session files that are valid, malformed, truncated, of the wrong types or from the future.
std::string sessionFile(std::mt19937& random, int number)
{
    const std::string id = "ses_" + std::to_string(number);
    // A higher number means an older session: number 3 is dated 3000 ms before now.
    const long long updated = static_cast<long long>(nowUnix * 1000) - number * 1000;
    const std::string valid = R"({"id":")" + id + R"(","title":"Session )" + std::to_string(random() % 100) +
                              R"(","directory":"/work/p","time":{"updated":)" + std::to_string(updated) +
                              "}}";
    switch (random() % 8) {
    case 0:
        return valid.substr(0, valid.size() / 2);
    case 1:
        return R"({"id":")" + id + R"(","title":7,"directory":"","time":{"updated":1}})";
    case 2:
        return R"({"id":")" + id + R"(","title":"ahead","directory":"","time":{"updated":)" +
               std::to_string(static_cast<long long>(nowUnix * 1000) + 600'000) + "}}";
    default:
        return valid;
    }
}

void write(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// Changes the tree in one of the ways an agent (or a user) does between two reads.
void mutate(std::mt19937& random, const std::string& folder, int& next)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path());
    // Directory iteration has no set order; sorting makes the choice of file depend on the seed
    // alone.
    std::sort(files.begin(), files.end());
    // In an empty folder the choice falls on a name that does not exist, so that appending or
    // rewriting creates it and removing does nothing.
    const std::string file = files.empty() ? folder + "/ses_0.json" : files[random() % files.size()];
    switch (random() % 6) {
    case 0: // append
        std::ofstream(file, std::ios::app) << " ";
        break;
    case 1: { // rewrite in place, size and modification time restored
        struct stat before
        {};
        ::stat(file.c_str(), &before);
        // The old size is kept by padding or cutting. In a file of 90 bytes, a replacement of 80
        // gets ten trailing spaces and stays valid JSON, while one of 95 loses its end and becomes
        // malformed.
        std::string content(static_cast<std::size_t>(before.st_size), ' ');
        const std::string replacement = sessionFile(random, static_cast<int>(random() % 50));
        content.replace(0, std::min(content.size(), replacement.size()),
                        replacement.substr(0, content.size()));
        write(file, content);
        // Access time comes first and modification time second. With both restored and the size
        // equal, a reader that compared only size and modification time would miss this change.
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ::utimensat(AT_FDCWD, file.c_str(), times, 0);
        break;
    }
    case 2: // replace by rename
        // The rename puts a different file under the old name, and its content carries a new id
        // that no longer matches that name.
        write(file + ".tmp", sessionFile(random, next++));
        std::filesystem::rename(file + ".tmp", file);
        break;
    case 3:
        std::filesystem::remove(file);
        break;
    case 4:
        write(folder + "/ses_" + std::to_string(next) + ".json", sessionFile(random, next));
        ++next;
        break;
    default: // touch, now and then into the future
        test::setModified(file, nowUnix + (random() % 2 ? 1000.0 : -5.0));
        break;
    }
}

TEST(OpenCodeKeptReaderTest, AKeptReaderReadsAsAFreshOne)
{
    const test::TemporaryDirectory home;
    const std::string folder = home.file("data/opencode/storage/session/project");
    std::filesystem::create_directories(folder);
    // Both readers get the same settings. The limit of 20 lies above the twelve files at the
    // start, so a growing folder can cross it.
    const auto reader = [&] {
        return LocalSessionDirectoryReader(qs(home.path()), {{u"XDG_DATA_HOME"_s, qs(home.file("data"))}},
                                           20);
    };
    const LocalSessionDirectoryReader kept = reader();
    std::mt19937 random(7);
    int next = 0;
    for (; next < 12; ++next)
        write(folder + "/ses_" + std::to_string(next) + ".json", sessionFile(random, next));
    for (int step = 0; step < 200; ++step) {
        SCOPED_TRACE(step);
        ASSERT_EQ(outcome(kept), outcome(reader()));
        mutate(random, folder, next);
    }
}

} // namespace
} // namespace ferrolune
