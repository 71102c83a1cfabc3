/*
 * Builds SQL text for a sessions table and keeps a second process writing to that database. Parent
 * and child share two pipes: SQL goes down one, and a single byte, y or n, comes back for each
 * script. The constructor hands over the first script as an argument, later ones go through run,
 * and the destructor ends the child by closing the pipes. A script has to be answered before the
 * next is sent.
 */
#include "WorkBuddyTestSupport.h"

#include "testsupport/Processes.h"

#include <cmath>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace ferrolune::test {

std::string workBuddySchema(bool withActivity)
{
    return std::string("CREATE TABLE sessions(id TEXT, title TEXT, custom_title TEXT, cwd TEXT, updated_at, "
                       "deleted_at") +
           (withActivity ? ", status TEXT, model TEXT, last_activity_at" : "") + ");";
}

std::string workBuddyRow(const std::string& id, const std::string& updatedAt, const std::string& columns,
                         const std::string& values)
{
    const std::string more = columns.empty() ? "" : ", ";
    // With `columns` "status" and `values` "'done'" the two lists end in ", status" and ",
    // 'done'"; give both or neither.
    return "INSERT INTO sessions(id, title, cwd, updated_at" + more + columns + ") VALUES (" + id +
           ", 't', '/work/app', " + updatedAt + more + values + ");";
}

std::string milliseconds(Instant instant)
{
    // Rounds, so a product such as 1000.9999 gives 1001 where a plain cast would give 1000.
    return std::to_string(static_cast<long long>(std::llround(unixFromInstant(instant) * 1000)));
}

namespace {

// Commands travel as text ended by a NUL byte; an empty command closes the connection.
std::string receive(int descriptor, bool& open)
{
    std::string text;
    char byte = 0;
    while ((open = ::read(descriptor, &byte, 1) == 1) && byte != '\0')
        text += byte;
    return text;
}

[[noreturn]] void serve(const std::string& database, const std::string& sql, int commands, int replies)
{
    sqlite3* handle = nullptr;
    sqlite3_open(database.c_str(), &handle);
    // Not empty even when `sql` is, so the first pass cannot be taken for the closing command.
    std::string script = "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;" + sql;
    for (;;) {
        const bool done = script.empty();
        const int result =
            done ? sqlite3_close(handle) : sqlite3_exec(handle, script.c_str(), nullptr, nullptr, nullptr);
        const char status = result == SQLITE_OK ? 'y' : 'n';
        (void)!::write(replies, &status, 1);
        bool open = false;
        script = receive(commands, open);
        // Leave without closing, as a running application would, so the log stays.
        if (!open || done)
            ::_exit(0);
    }
}

} // namespace

LiveDatabaseWriter::LiveDatabaseWriter(const std::string& database, const std::string& sql)
{
    int commands[2];
    int replies[2];
    if (::pipe(commands) != 0 || ::pipe(replies) != 0)
        throw std::runtime_error("pipe");
    m_child = forkQuietly();
    if (m_child == 0) {
        ::close(commands[1]);
        ::close(replies[0]);
        serve(database, sql, commands[0], replies[1]);
    }
    ::close(commands[0]);
    ::close(replies[1]);
    m_commands = commands[1];
    m_replies = replies[0];
    char status = 'n';
    m_ready = ::read(m_replies, &status, 1) == 1 && status == 'y';
}

bool LiveDatabaseWriter::run(const std::string& sql)
{
    // The extra byte is the string's NUL, which is what ends a command in receive.
    if (::write(m_commands, sql.c_str(), sql.size() + 1) != static_cast<ssize_t>(sql.size() + 1))
        return false;
    char status = 'n';
    return ::read(m_replies, &status, 1) == 1 && status == 'y';
}

LiveDatabaseWriter::~LiveDatabaseWriter()
{
    ::close(m_commands);
    ::close(m_replies);
    // The pipes are closed before the wait, because the child leaves its read only at end of file.
    int status = 0;
    ::waitpid(m_child, &status, 0);
}

} // namespace ferrolune::test
