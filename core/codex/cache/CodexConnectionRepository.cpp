#include "core/codex/cache/CodexConnectionRepository.h"

#include "core/codex/CodexReadError.h"
#include "core/storage/ArchiveWriteError.h"
#include "core/storage/DurableArchiveWriter.h"

#include <QMutex>
#include <QMutexLocker>

namespace ferrolune {

struct CodexConnectionRepository::State
{
    QMutex lock;
    // Absent until the first load or save; then the bytes last read or written, or nothing when
    // no file existed.
    std::optional<std::optional<QByteArray>> baseline;
};

namespace {

using Case = CodexReadErrorCase;

// A refusal of the writer's checks is a file we cannot use; a failing disk passes as it is.
[[noreturn]] void rethrowWriterError(const ArchiveWriteError& error)
{
    if (error.reason() == ArchiveWriteError::Case::unavailable ||
        error.reason() == ArchiveWriteError::Case::changed)
        throw error;
    throw CodexReadError(Case::invalidArchive);
}

} // namespace

CodexConnectionRepository::CodexConnectionRepository(QString fileURL)
    : m_fileURL(std::move(fileURL)), m_state(std::make_shared<State>())
{}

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
    QMutexLocker locker(&m_state->lock);
    Loaded loaded = loadWithBytes();
    m_state->baseline = std::move(loaded.bytes);
    return std::move(loaded.archive);
}

void CodexConnectionRepository::save(const CodexConnectionArchive& archive) const
{
    QMutexLocker locker(&m_state->lock);
    // Bytes seen before were valid; a first save checks what is there, never writing over a
    // file it cannot read.
    const std::optional<QByteArray> expected = m_state->baseline ? *m_state->baseline : loadWithBytes().bytes;
    if (!archive.isValid())
        throw CodexReadError(Case::invalidArchive);
    const std::string text = dumpJson(encodeJson(archive));
    if (text.size() > static_cast<std::size_t>(maximumFileSize))
        throw CodexReadError(Case::responseTooLarge);
    try {
        // Refused when the file changed since it was read.
        const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
        DurableArchiveWriter::write(bytes, m_fileURL, DurableArchiveWriter::Expectation::bytes(expected));
        m_state->baseline = bytes;
    } catch (const ArchiveWriteError& error) {
        rethrowWriterError(error);
    }
}

} // namespace ferrolune
