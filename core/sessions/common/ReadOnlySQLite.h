#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

struct sqlite3;

namespace ferrolune {

// The one way another program's SQLite database is opened: never written, locked or given a
// journal; a live database is read from a consistent private copy or not at all; the copy and
// the query each stop after about two seconds.
class ReadOnlySQLite
{
public:
    ReadOnlySQLite() = delete;

    // Hands an open read-only connection to `query` and returns its result. Fails with a
    // LocalDirectoryError, with std::system_error when the copy directory cannot be made,
    // or with the query's own error. Private copies go in a directory under `copyRoot`.
    template <typename Query>
    static auto read(const QString& database, const QString& copyRoot, Query&& query)
    {
        using Result = std::invoke_result_t<Query&, sqlite3*>;
        std::optional<Result> result;
        readWith(database, copyRoot, [&](sqlite3* handle) { result.emplace(query(handle)); });
        return std::move(*result);
    }

    // $XDG_CACHE_HOME/Ferrolune of this process, default ~/.cache/Ferrolune.
    static QString defaultCopyRoot();

    static void readWith(const QString& database, const QString& copyRoot,
                         const std::function<void(sqlite3*)>& query);
};

} // namespace ferrolune
