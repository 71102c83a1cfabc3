/*
 * Puts the durable writer behind the smaller set of local-tool errors: a changed file stays
 * changed, while other archive errors become invalid on reading and unavailable on writing.
 */
#include "core/storage/LuneLocalToolFile.h"

#include "core/storage/ArchiveWriteError.h"
#include "core/storage/DurableArchiveWriter.h"
#include "core/storage/LuneLocalToolError.h"

namespace ferrolune {

std::optional<QByteArray> LuneLocalToolFile::read(const QString& path)
{
    try {
        return DurableArchiveWriter::read(path, maximumSize);
    } catch (const ArchiveWriteError& error) {
        throw LuneLocalToolError(error.reason() == ArchiveWriteError::Case::changed
                                     ? LuneLocalToolError::Case::changed
                                     : LuneLocalToolError::Case::invalid);
    }
}

void LuneLocalToolFile::requireUnchanged(const QString& path, const std::optional<QByteArray>& expected)
{
    // Compares optionals, so a missing file matches only an expectation of nothing; an empty file
    // counts as a change from it.
    if (read(path) != expected)
        throw LuneLocalToolError(LuneLocalToolError::Case::changed);
}

void LuneLocalToolFile::write(const QByteArray& bytes, const QString& path,
                              const std::optional<QByteArray>& expected)
{
    try {
        DurableArchiveWriter::write(bytes, path, DurableArchiveWriter::Expectation::bytes(expected));
    } catch (const ArchiveWriteError& error) {
        throw LuneLocalToolError(error.reason() == ArchiveWriteError::Case::changed
                                     ? LuneLocalToolError::Case::changed
                                     : LuneLocalToolError::Case::unavailable);
    } catch (const std::exception&) {
        // Takes the std::system_error of a directory that cannot be created, so callers see one
        // error type here.
        throw LuneLocalToolError(LuneLocalToolError::Case::unavailable);
    }
}

} // namespace ferrolune
