#include "SessionsTestSupport.h"

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace ferrolune::test {

void setModified(const std::string& path, double unixSeconds)
{
    const double whole = std::floor(unixSeconds);
    const timespec times[2] = {{static_cast<time_t>(whole), static_cast<long>((unixSeconds - whole) * 1e9)},
                               {static_cast<time_t>(whole), static_cast<long>((unixSeconds - whole) * 1e9)}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

std::string scalar(sqlite3* handle, const std::string& sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(handle));
    std::string value;
    const int result = sqlite3_step(statement);
    if (result == SQLITE_ROW && sqlite3_column_text(statement, 0))
        value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    if (result != SQLITE_ROW && result != SQLITE_DONE)
        throw std::runtime_error("step failed");
    return value;
}

std::string numberedUuid(int number)
{
    char id[37];
    std::snprintf(id, sizeof id, "0f8fad5b-d9cb-469f-a165-%012d", number);
    return id;
}

} // namespace ferrolune::test
