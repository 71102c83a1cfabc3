#include "testsupport/TemporaryDirectory.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <ftw.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrolune::test {

namespace {

int removeEntry(const char* path, const struct stat*, int type, struct FTW*)
{
    if (type == FTW_DP || type == FTW_D)
        ::rmdir(path);
    else
        ::unlink(path);
    return 0;
}

int makeRemovable(const char* path, const struct stat* st, int type, struct FTW*)
{
    if (type == FTW_D || type == FTW_DNR)
        ::chmod(path, (st->st_mode & 07777) | S_IRWXU);
    return 0;
}

} // namespace

TemporaryDirectory::TemporaryDirectory()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/ferrolune-test-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    char resolved[PATH_MAX];
    m_path = ::realpath(pattern.c_str(), resolved) ? std::string(resolved) : pattern;
}

TemporaryDirectory::~TemporaryDirectory()
{
    ::nftw(m_path.c_str(), makeRemovable, 16, FTW_PHYS);
    ::nftw(m_path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void writeFile(const std::string& path, const std::string& content)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    ASSERT_GE(fd, 0) << "cannot create " << path;
    const auto written = ::write(fd, content.data(), content.size());
    ::close(fd);
    ASSERT_EQ(written, static_cast<ssize_t>(content.size()));
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

std::vector<std::string> directoryEntries(const std::string& directory)
{
    std::vector<std::string> names;
    if (DIR* stream = ::opendir(directory.c_str())) {
        while (const dirent* entry = ::readdir(stream)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(stream);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace ferrolune::test
