#include "core/codex/cache/CodexConnectionRepository.h"

#include "core/codex/CodexReadError.h"
#include "core/storage/ArchiveWriteError.h"
#include "core/storage/DurableArchiveWriter.h"

namespace ferrolune {

namespace {

using Case = CodexReadErrorCase;

// A refusal of the writer's checks is a file we cannot use; a failing disk passes as it is.
[[noreturn]] void rethrowWriterError(const ArchiveWriteError& error)
{
    if (error.reason() == ArchiveWriteError::Case::unavailable)
        throw error;
    throw CodexReadError(Case::invalidArchive);
}

} // namespace

CodexConnectionRepository::Loaded CodexConnectionRepository::loadWithBytes() const
{
    Loaded loaded;
    try {
        loaded.bytes = DurableArchiveWriter::read(m_fileURL, maximumFileSize);
    } catch (const ArchiveWriteError& error) {
        rethrowWriterError(error);
    }
    if (!loaded.bytes)
        return loaded;
    try {
        loaded.archive = decodeJson<CodexConnectionArchive>(parseJson(*loaded.bytes));
    } catch (const std::exception&) {
        throw CodexReadError(Case::invalidArchive);
    }
    if (!loaded.archive->isValid())
        throw CodexReadError(Case::invalidArchive);
    return loaded;
}

std::optional<CodexConnectionArchive> CodexConnectionRepository::load() const
{
    return loadWithBytes().archive;
}

void CodexConnectionRepository::save(const CodexConnectionArchive& archive) const
{
    const Loaded current = loadWithBytes();
    if (!archive.isValid())
        throw CodexReadError(Case::invalidArchive);
    const std::string text = dumpJson(encodeJson(archive));
    if (text.size() > static_cast<std::size_t>(maximumFileSize))
        throw CodexReadError(Case::responseTooLarge);
    try {
        // Refused when the file changed since the validating read above.
        DurableArchiveWriter::write(QByteArray(text.data(), static_cast<qsizetype>(text.size())), m_fileURL,
                                    DurableArchiveWriter::Expectation::bytes(current.bytes));
    } catch (const ArchiveWriteError& error) {
        rethrowWriterError(error);
    }
}

} // namespace ferrolune
