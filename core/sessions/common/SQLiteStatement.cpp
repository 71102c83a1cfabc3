/*
 * Prepares, binds and steps one SQL statement and turns SQLite's result codes into
 * LocalDirectoryError cases through failure(). The order is construct, bind, step, then read
 * columns while step() has returned true. The connection is borrowed and must outlive the
 * statement, which reads error codes from it.
 */
#include "core/sessions/common/SQLiteStatement.h"

#include <sqlite3.h>

namespace ferrolune {

using Case = LocalDirectoryError::Case;

SQLiteStatement::SQLiteStatement(sqlite3* handle, const QByteArray& sql, PrepareMapping mapping)
    : m_handle(handle)
{
    // SQL with nothing to run, such as an empty text, prepares without error but yields no
    // statement; that fails here as well.
    if (sqlite3_prepare_v2(handle, sql.constData(), static_cast<int>(sql.size()), &m_statement, nullptr) !=
            SQLITE_OK ||
        !m_statement) {
        const int code = sqlite3_errcode(handle);
        sqlite3_finalize(m_statement);
        throw LocalDirectoryError(failure(code, mapping));
    }
}

SQLiteStatement::~SQLiteStatement()
{
    sqlite3_finalize(m_statement);
}

void SQLiteStatement::bindInt(int index, int value)
{
    // SQLite numbers parameters from 1, columns from 0.
    if (sqlite3_bind_int(m_statement, index, value) != SQLITE_OK)
        throw LocalDirectoryError(failure(sqlite3_errcode(m_handle), PrepareMapping::read));
}

void SQLiteStatement::bindDouble(int index, double value)
{
    if (sqlite3_bind_double(m_statement, index, value) != SQLITE_OK)
        throw LocalDirectoryError(failure(sqlite3_errcode(m_handle), PrepareMapping::read));
}

bool SQLiteStatement::step()
{
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    throw LocalDirectoryError(failure(result, PrepareMapping::read));
}

int SQLiteStatement::columnType(int column) const
{
    return sqlite3_column_type(m_statement, column);
}

std::optional<QByteArray> SQLiteStatement::text(int column, int maxBytes) const
{
    // Checked first because sqlite3_column_text converts other types to text.
    if (columnType(column) != SQLITE_TEXT)
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    const int size = sqlite3_column_bytes(m_statement, column);
    if (!bytes || size > maxBytes)
        return std::nullopt;
    // Copied, since SQLite's pointer ends with the next step.
    return QByteArray(bytes, size);
}

double SQLiteStatement::number(int column) const
{
    // A NULL column reads as 0.0.
    return sqlite3_column_double(m_statement, column);
}

QSet<QString> SQLiteStatement::names(sqlite3* handle, const QByteArray& sql, PrepareMapping mapping)
{
    SQLiteStatement statement(handle, sql, mapping);
    QSet<QString> found;
    while (statement.step()) {
        const auto name = statement.text(0, 4096);
        // NULL, other types and names over 4096 bytes all end here.
        if (!name)
            throw LocalDirectoryError(Case::readFailed);
        found.insert(QString::fromUtf8(*name));
    }
    return found;
}

Case SQLiteStatement::failure(int code, PrepareMapping mapping)
{
    // The low byte is the primary code: extended code 267 becomes 11, SQLITE_CORRUPT.
    switch (code & 0xff) {
    case SQLITE_ERROR:
        return mapping == PrepareMapping::format ? Case::unsupportedFormat : Case::readFailed;
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return Case::accessDenied;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return Case::invalidSessionMetadata;
    default:
        return Case::readFailed;
    }
}

} // namespace ferrolune
