/*
 * Runs a query against another program's SQLite database without writing to it. readWith looks for
 * a write-ahead log first: with one, the query runs on a private copy of both files; without one,
 * it runs on the file in place, and a change or corruption noticed there sends it once to a copy.
 * The query can therefore run twice, and what it gathered in the first run must be replaced, not
 * added to. Outcome carries only the choice between done and retry; failures leave as exceptions.
 */
#include "core/sessions/common/ReadOnlySQLite.h"

#include "core/sessions/common/LocalDirectoryError.h"
#include "core/sessions/common/LocalDirectoryFiles.h"
#include "core/sessions/common/NativePath.h"
#include "core/sessions/common/PosixFile.h"
#include "core/sessions/common/SQLiteCopy.h"
#include "core/sessions/common/SQLiteFiles.h"
#include "core/sessions/common/SQLiteStatement.h"
#include "hooksupport/Instant.h"

#include <QDir>
#include <QUrl>
#include <cerrno>
#include <memory>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

using Case = LocalDirectoryError::Case;
using Files = SQLiteFiles;

// SQLite calls this during a query, and a nonzero answer stops it with SQLITE_INTERRUPT, which
// SQLiteStatement::failure turns into readFailed. A missing deadline counts as one that has
// passed.
int interruptAfterDeadline(void* slot)
{
    return slot == nullptr || monotonicSeconds() > *static_cast<const double*>(slot) ? 1 : 0;
}

// One connection with its query deadline; closed on every way out.
class Connection
{
public:
    Connection() = default;
    ~Connection()
    {
        if (m_handle) {
            sqlite3_progress_handler(m_handle, 0, nullptr, nullptr);
            sqlite3_close(m_handle);
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // SQLITE_OK, or the code the open failed with.
    int open(const QString& path, bool immutable)
    {
        QByteArray uri = QUrl::fromLocalFile(path).toEncoded() + "?mode=ro";
        if (immutable)
            uri += "&immutable=1";
        const int result =
            sqlite3_open_v2(uri.constData(), &m_handle,
                            SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
        if (result != SQLITE_OK) {
            // SQLite may hand out a connection even when opening fails; its code must be read
            // before the close.
            const int code = m_handle ? sqlite3_errcode(m_handle) : result;
            sqlite3_close(m_handle);
            m_handle = nullptr;
            return code;
        }
        sqlite3_busy_timeout(m_handle, 500);
        // The two seconds start once the file is open. The value lives on the heap because SQLite
        // keeps its address until the handler is removed.
        m_deadline = std::make_unique<double>(monotonicSeconds() + 2.0);
        sqlite3_progress_handler(m_handle, 1000, &interruptAfterDeadline, m_deadline.get());
        return SQLITE_OK;
    }

    sqlite3* handle() const { return m_handle; }

private:
    sqlite3* m_handle = nullptr;
    std::unique_ptr<double> m_deadline;
};

Case openFailure(int code)
{
    // The read mapping makes a plain SQLITE_ERROR on opening a failed read, not an unsupported
    // format.
    return SQLiteStatement::failure(code, SQLiteStatement::PrepareMapping::read);
}

enum class Outcome
{
    done,
    retryFromCopy
};

void checkCompanion(const QString& path)
{
    LocalDirectoryFiles::validate(path, false);
}

// Reads the database in place, immutable. A database that another program writes meanwhile
// can show torn pages (SQLITE_CORRUPT) or change under the read; both ask for a private copy.
Outcome readDirect(const QString& database, const struct stat& before,
                   const std::function<void(sqlite3*)>& query)
{
    if (PosixFile::exists(database + u"-journal"_s))
        LocalDirectoryFiles::fail(Case::readFailed);
    Connection connection;
    if (const int code = connection.open(database, true); code != SQLITE_OK) {
        if (code == SQLITE_CORRUPT)
            return Outcome::retryFromCopy;
        LocalDirectoryFiles::fail(openFailure(code));
    }
    try {
        query(connection.handle());
    } catch (...) {
        // The connection's last code decides, whatever type the query threw.
        if (sqlite3_errcode(connection.handle()) == SQLITE_CORRUPT)
            return Outcome::retryFromCopy;
        throw;
    }
    struct stat after
    {};
    // The result counts only if the file is as it was before opening and no log or journal has
    // appeared; otherwise the query runs again on a copy.
    if (::lstat(nativePath(database).constData(), &after) != 0 || !Files::unchanged(before, after) ||
        PosixFile::exists(database + u"-wal"_s) || PosixFile::exists(database + u"-journal"_s))
        return Outcome::retryFromCopy;
    return Outcome::done;
}

// Reads a private copy: with its write-ahead log (applied on open), or alone and immutable.
void readCopy(const QString& database, const std::optional<QString>& wal, const QString& copyRoot,
              const std::function<void(sqlite3*)>& query)
{
    const QString journal = database + u"-journal"_s;
    // A rollback journal means a write may be half-way into the database file.
    if (!wal && PosixFile::exists(journal))
        LocalDirectoryFiles::fail(Case::readFailed);
    const SQLiteCopy copy(copyRoot);
    const QString copied = copy.copy(database, wal);
    // A journal may have appeared while the copy was made.
    if (!wal && PosixFile::exists(journal))
        LocalDirectoryFiles::fail(Case::readFailed);
    // Declared after the copy, so it closes before the copy's directory is removed.
    Connection connection;
    if (const int code = connection.open(copied, !wal); code != SQLITE_OK)
        LocalDirectoryFiles::fail(openFailure(code));
    query(connection.handle());
}

// The database's companion files as they are now: the write-ahead log to copy, or none.
std::optional<QString> liveWriteAheadLog(const QString& database)
{
    const QString wal = database + u"-wal"_s;
    struct stat status
    {};
    if (::lstat(nativePath(wal).constData(), &status) != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        Files::failWithErrno();
    }
    checkCompanion(wal);
    const QString shm = database + u"-shm"_s;
    // A log without its -shm file fails the read instead of being copied.
    if (!PosixFile::exists(shm))
        LocalDirectoryFiles::fail(Case::readFailed);
    checkCompanion(shm);
    return wal;
}

} // namespace

QString ReadOnlySQLite::defaultCopyRoot()
{
    const QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    // An unset or relative XDG_CACHE_HOME gives way to ~/.cache.
    const QString base = cache.startsWith(u'/') ? cache : QDir::homePath() + u"/.cache"_s;
    return base + u"/Ferrolune"_s;
}

void ReadOnlySQLite::readWith(const QString& database, const QString& copyRoot,
                              const std::function<void(sqlite3*)>& query)
{
    LocalDirectoryFiles::validate(database, false);
    if (::access(nativePath(database).constData(), R_OK) != 0)
        Files::failWithErrno();
    const std::optional<QString> wal = liveWriteAheadLog(database);
    struct stat before
    {};
    // Taken before the file is opened, so a write during the query shows in readDirect's
    // comparison.
    if (::lstat(nativePath(database).constData(), &before) != 0)
        Files::failWithErrno();
    if (wal) {
        readCopy(database, wal, copyRoot, query);
        return;
    }
    if (readDirect(database, before, query) == Outcome::done)
        return;
    // Once only: the state of the companion files decides again what is copied.
    readCopy(database, liveWriteAheadLog(database), copyRoot, query);
}

} // namespace ferrolune
