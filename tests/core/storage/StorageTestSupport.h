#pragma once

#include "core/storage/ArchiveWriteError.h"
#include "core/storage/ArchiveWriteSeam.h"
#include "testsupport/TemporaryDirectory.h"

#include <QByteArray>
#include <QString>
#include <dirent.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace ferrolune {

inline void PrintTo(ArchiveWriteError::Case kind, std::ostream* out)
{
    *out << ArchiveWriteError(kind).what();
}

} // namespace ferrolune

namespace ferrolune::test {

inline QString qpath(const std::string& path)
{
    return QString::fromStdString(path);
}

inline QByteArray contentOf(const std::string& path)
{
    return QByteArray::fromStdString(readFile(path));
}

inline struct stat statusOf(const std::string& path)
{
    struct stat status = {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

inline bool exists(const std::string& path)
{
    struct stat status = {};
    return ::lstat(path.c_str(), &status) == 0;
}

// Names in `directory` that begin with the writer's temporary prefix.
inline std::vector<std::string> temporariesIn(const std::string& directory)
{
    std::vector<std::string> found;
    if (DIR* listing = ::opendir(directory.c_str())) {
        while (const auto* entry = ::readdir(listing)) {
            if (std::string(entry->d_name).starts_with(".ferrolune-write-"))
                found.emplace_back(entry->d_name);
        }
        ::closedir(listing);
    }
    return found;
}

// The seam takes a plain function: forwardStep hands each step to activeHandler.
inline std::function<bool(ArchiveWriteSeam::Step)> activeHandler;

inline bool forwardStep(ArchiveWriteSeam::Step step)
{
    return activeHandler(step);
}

// The case an ArchiveWriteError thrown by `body` carries; fails the test when
// nothing or something else is thrown.
template <typename Body> std::optional<ArchiveWriteError::Case> archiveFailure(Body&& body)
{
    try {
        body();
    } catch (const ArchiveWriteError& error) {
        return error.reason();
    }
    return std::nullopt;
}

} // namespace ferrolune::test
