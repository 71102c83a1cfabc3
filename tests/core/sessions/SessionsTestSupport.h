#pragma once

#include "core/sessions/common/LocalDirectoryError.h"
#include "core/sessions/common/LocalDirectorySnapshot.h"
#include "hooksupport/Instant.h"
#include "testsupport/StoredText.h"
#include "testsupport/TemporaryDirectory.h"
#include "testsupport/Unprivileged.h"

#include <QString>
#include <gtest/gtest.h>
#include <optional>
#include <sqlite3.h>
#include <string>

namespace ferrolune::test {

// The moment every reader test reads at, so file times can be placed around it.
inline constexpr double nowUnix = 1'800'000'000;
inline constexpr Instant now = instantFromUnix(nowUnix);

// A distinct, valid session UUID for each number.
std::string numberedUuid(int number);

// The case a call failed with, or nothing when it succeeded.
template <typename Call> std::optional<LocalDirectoryError::Case> failureOf(Call&& call)
{
    try {
        call();
    } catch (const LocalDirectoryError& error) {
        return error.reason();
    }
    return std::nullopt;
}

// What a read made of the files it met: the case it failed with, or how many files gave a
// session, were left unread (skipped) or were read whole holding no conversation (empty).
template <typename Read> std::string outcomeOf(Read&& read)
{
    try {
        const LocalDirectorySnapshot snapshot = read();
        return "sessions=" + std::to_string(snapshot.sessions.size()) +
               " skipped=" + std::to_string(snapshot.skippedFiles) +
               " empty=" + std::to_string(snapshot.emptyFiles);
    } catch (const LocalDirectoryError& error) {
        return error.what();
    }
}

// Runs `sql` on the database at `path`, creating it, as the agent itself would write it.
inline void execute(const std::string& path, const std::string& sql)
{
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &handle), SQLITE_OK);
    char* message = nullptr;
    const int result = sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &message);
    const std::string text = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(handle);
    ASSERT_EQ(result, SQLITE_OK) << text;
}

// Sets the file's modification time to `unixSeconds`.
void setModified(const std::string& path, double unixSeconds);

// The first column of the first row of `sql`, read through an open handle.
std::string scalar(sqlite3* handle, const std::string& sql);

} // namespace ferrolune::test
