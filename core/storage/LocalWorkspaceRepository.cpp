#include "core/storage/LocalWorkspaceRepository.h"

#include "core/json/JsonRecord.h"
#include "core/storage/ArchiveWriteError.h"
#include "core/storage/DurableArchiveWriter.h"
#include "core/storage/WorkspaceRepositoryError.h"

#include <QMutex>
#include <QMutexLocker>

namespace ferrolune {

struct LocalWorkspaceRepository::State
{
    QMutex lock;
    // Absent until the first successful load or save; then the bytes last
    // read or written, or nothing when no file existed at that load.
    std::optional<std::optional<QByteArray>> baseline;
};

namespace {

// The version is read on its own first, so a newer file is named as such
// rather than as damaged.
struct ArchiveHeader
{
    std::int64_t schemaVersion = 0;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("schemaVersion", self.schemaVersion);
    }
};

template <typename T> T decodeOrInvalid(const Json& document)
{
    try {
        return decodeJson<T>(document);
    } catch (const JsonDecodeError&) {
        throw WorkspaceRepositoryError::invalidArchive();
    }
}

} // namespace

LocalWorkspaceRepository::LocalWorkspaceRepository(QString fileURL)
    : m_fileURL(std::move(fileURL)), m_state(std::make_shared<State>())
{}

WorkspaceArchive LocalWorkspaceRepository::decode(const QByteArray& bytes)
{
    Json document;
    try {
        document = parseJson(bytes);
    } catch (const JsonDecodeError&) {
        throw WorkspaceRepositoryError::invalidArchive();
    }
    const auto version = decodeOrInvalid<ArchiveHeader>(document).schemaVersion;
    if (version != supportedSchemaVersion)
        throw WorkspaceRepositoryError::unsupportedSchemaVersion(version);
    return decodeOrInvalid<WorkspaceArchive>(document);
}

std::optional<WorkspaceArchive> LocalWorkspaceRepository::load() const
{
    QMutexLocker locker(&m_state->lock);
    const auto bytes = DurableArchiveWriter::read(m_fileURL);
    std::optional<WorkspaceArchive> archive;
    if (bytes)
        archive = decode(*bytes);
    m_state->baseline = bytes;
    return archive;
}

void LocalWorkspaceRepository::save(const WorkspaceArchive& archive) const
{
    if (archive.schemaVersion != supportedSchemaVersion)
        throw WorkspaceRepositoryError::unsupportedSchemaVersion(archive.schemaVersion);
    QMutexLocker locker(&m_state->lock);
    try {
        const auto onDisk = DurableArchiveWriter::read(m_fileURL);
        const auto& baseline = m_state->baseline;
        if (onDisk) {
            // A file that cannot be understood is never overwritten; bytes
            // equal to the baseline were decoded or written here already.
            if (baseline != std::optional(onDisk)) {
                decode(*onDisk);
                throw WorkspaceRepositoryError::changed();
            }
        } else if (baseline && *baseline) {
            throw WorkspaceRepositoryError::changed();
        }
        const auto encoded = QByteArray::fromStdString(dumpJson(encodeJson(archive), 2));
        DurableArchiveWriter::write(encoded, m_fileURL, DurableArchiveWriter::Expectation::bytes(onDisk));
        m_state->baseline = std::optional(encoded);
    } catch (const ArchiveWriteError& error) {
        if (error.reason() == ArchiveWriteError::Case::changed)
            throw WorkspaceRepositoryError::changed();
        throw;
    }
}

} // namespace ferrolune
