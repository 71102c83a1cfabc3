#pragma once

#include "../SessionsTestSupport.h"
#include "hooksupport/Instant.h"

#include <string>
#include <sys/types.h>

namespace ferrolune::test {

// The columns WorkBuddy's sessions table has; `withActivity` false leaves out the optional ones.
std::string workBuddySchema(bool withActivity = true);

// An insert of one row (title "t", cwd "/work/app"); every argument is SQL, `columns` and
// `values` name further columns and their values.
std::string workBuddyRow(const std::string& id, const std::string& updatedAt, const std::string& columns = {},
                         const std::string& values = {});

// Milliseconds since 1970 of `instant`, as SQL text.
std::string milliseconds(Instant instant);

// A second process that runs `sql` on the database in WAL mode and keeps it open, never
// checkpointing, until the object goes: rows that live only in the write-ahead log.
class LiveDatabaseWriter
{
public:
    LiveDatabaseWriter(const std::string& database, const std::string& sql);
    ~LiveDatabaseWriter();
    LiveDatabaseWriter(const LiveDatabaseWriter&) = delete;
    LiveDatabaseWriter& operator=(const LiveDatabaseWriter&) = delete;

    bool ready() const { return m_ready; }
    // Runs more SQL in the writer; true when it succeeded.
    bool run(const std::string& sql);
    // Closes the writer's connection, which checkpoints and removes the log.
    bool close() { return run({}); }

private:
    pid_t m_child = -1;
    int m_commands = -1;
    int m_replies = -1;
    bool m_ready = false;
};

} // namespace ferrolune::test
