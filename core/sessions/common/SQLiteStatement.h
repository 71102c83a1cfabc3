#pragma once

#include "core/sessions/common/LocalDirectoryError.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace ferrolune {

// One prepared statement of a session query, finalized when it goes. Failures become
// LocalDirectoryError cases: a statement that cannot be prepared names an unsupported
// layout, a failed step a failed read.
class SQLiteStatement
{
public:
    enum class PrepareMapping
    {
        format,
        read
    };

    SQLiteStatement(sqlite3* handle, const QByteArray& sql, PrepareMapping mapping = PrepareMapping::format);
    ~SQLiteStatement();
    SQLiteStatement(const SQLiteStatement&) = delete;
    SQLiteStatement& operator=(const SQLiteStatement&) = delete;

    void bindInt(int index, int value);
    void bindDouble(int index, double value);
    // True for a row, false when done.
    bool step();

    int columnType(int column) const;
    // The column's text when it is text of at most `maxBytes` bytes.
    std::optional<QByteArray> text(int column, int maxBytes) const;
    double number(int column) const;

    static LocalDirectoryError::Case failure(int code, PrepareMapping mapping);
    // The text of the first column of every row of `sql`; a row without one fails the read.
    static QSet<QString> names(sqlite3* handle, const QByteArray& sql,
                               PrepareMapping mapping = PrepareMapping::format);

private:
    sqlite3* m_handle;
    sqlite3_stmt* m_statement = nullptr;
};

} // namespace ferrolune
