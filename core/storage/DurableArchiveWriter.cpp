#include "core/storage/DurableArchiveWriter.h"

#include "core/storage/ArchiveSnapshot.h"
#include "core/storage/ArchiveWriteError.h"
#include "core/storage/ArchiveWriteSeam.h"
#include "core/storage/PrivateArchivePath.h"
#include "hooksupport/FileDescriptor.h"
#include "hooksupport/PosixIO.h"

#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace ferrolune {

namespace {

using Step = ArchiveWriteSeam::Step;

[[noreturn]] void refuse(ArchiveWriteError::Case kind)
{
    throw ArchiveWriteError(kind);
}

std::optional<ArchiveSnapshot> snapshot(int directory, const QByteArray& name)
{
    return ArchiveSnapshot::read(directory, name, DurableArchiveWriter::maximumSize);
}

// Unlinks the temporaries a failing call staged, so none outlives it.
class StagedFiles final
{
public:
    explicit StagedFiles(int directory) : m_directory(directory) {}
    ~StagedFiles()
    {
        for (const auto& name : m_names)
            ::unlinkat(m_directory, name.constData(), 0);
    }
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    void add(const QByteArray& name) { m_names.push_back(name); }
    void settled(const QByteArray& name) { std::erase(m_names, name); }

private:
    int m_directory;
    std::vector<QByteArray> m_names;
};

// Creates a new private temporary file in the directory; its descriptor and name.
std::pair<FileDescriptor, QByteArray> openTemporary(int directory, StagedFiles& staged)
{
    const auto name = QByteArray(DurableArchiveWriter::temporaryPrefix) +
                      QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1();
    if (ArchiveWriteSeam::fails(Step::openTemporary))
        refuse(ArchiveWriteError::Case::unavailable);
    FileDescriptor file(
        ::openat(directory, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.valid())
        refuse(ArchiveWriteError::Case::unavailable);
    staged.add(name);
    return {std::move(file), name};
}

void writePiece(int file, std::string_view piece)
{
    if (ArchiveWriteSeam::fails(Step::writeTemporary) || !PosixIO::writeFully(file, piece))
        refuse(ArchiveWriteError::Case::unavailable);
}

void syncTemporary(int file)
{
    if (ArchiveWriteSeam::fails(Step::syncTemporary) || ::fsync(file) != 0)
        refuse(ArchiveWriteError::Case::unavailable);
}

// Writes `data` to a new private temporary file of the directory, synced to
// disk, and returns its name.
QByteArray stage(int directory, const QByteArray& data, StagedFiles& staged)
{
    auto [file, name] = openTemporary(directory, staged);
    writePiece(file.get(), std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
    syncTemporary(file.get());
    return name;
}

// The identity and times of the file in place, without its content: nothing when there is
// none; unsafePath for a link or a file that is not a private regular one.
std::optional<ArchiveSnapshot> identity(int directory, const QByteArray& name)
{
    FileDescriptor file(
        ::openat(directory, name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!file.valid()) {
        if (errno == ENOENT)
            return std::nullopt;
        refuse(ArchiveWriteError::Case::unsafePath);
    }
    return ArchiveSnapshot::describe(PrivateArchivePath::regular(file.get()));
}

void rename(int directory, const QByteArray& from, const QByteArray& to, Step step, StagedFiles& staged)
{
    if (ArchiveWriteSeam::fails(step) ||
        ::renameat(directory, from.constData(), directory, to.constData()) != 0)
        refuse(ArchiveWriteError::Case::unavailable);
    staged.settled(from);
    if (ArchiveWriteSeam::fails(Step::syncDirectory) || ::fsync(directory) != 0)
        refuse(ArchiveWriteError::Case::unavailable);
}

} // namespace

void DurableArchiveWriter::write(const QByteArray& data, const QString& path)
{
    write(data, path, Expectation::none());
}

void DurableArchiveWriter::write(const QByteArray& data, const QString& path, const Expectation& expectation)
{
    if (data.size() > maximumSize)
        refuse(ArchiveWriteError::Case::unsafePath);
    const auto parent = PrivateArchivePath::parent(path);
    const int directory = parent.directory.get();
    const auto& name = parent.name;
    const auto backup = name + ".bak";

    const auto current = snapshot(directory, name);
    const auto currentBytes = current ? std::optional(current->bytes) : std::nullopt;
    if (expectation.isActive() && expectation.expectedBytes() != currentBytes)
        refuse(ArchiveWriteError::Case::changed);
    if (current && current->bytes == data)
        return;
    const auto previousBackup = snapshot(directory, backup);

    StagedFiles staged(directory);
    const auto temporary = stage(directory, data, staged);
    if (current) {
        const auto backupTemporary = stage(directory, current->bytes, staged);
        ArchiveWriteSeam::fails(Step::verify);
        if (snapshot(directory, name) != current || snapshot(directory, backup) != previousBackup)
            refuse(ArchiveWriteError::Case::changed);
        rename(directory, backupTemporary, backup, Step::renameBackup, staged);
    }
    ArchiveWriteSeam::fails(Step::verify);
    if (snapshot(directory, name) != current)
        refuse(ArchiveWriteError::Case::changed);
    rename(directory, temporary, name, Step::renameTarget, staged);
}

void DurableArchiveWriter::writeStreaming(const QString& path,
                                          const std::function<void(const Sink&)>& produce)
{
    const auto parent = PrivateArchivePath::parent(path);
    const int directory = parent.directory.get();
    const auto& name = parent.name;
    const auto current = identity(directory, name);

    StagedFiles staged(directory);
    auto [file, temporary] = openTemporary(directory, staged);
    qint64 written = 0;
    produce([&written, descriptor = file.get()](std::string_view piece) {
        written += static_cast<qint64>(piece.size());
        if (written > maximumSize)
            refuse(ArchiveWriteError::Case::unsafePath);
        writePiece(descriptor, piece);
    });
    syncTemporary(file.get());
    file.reset();
    ArchiveWriteSeam::fails(Step::verify);
    if (identity(directory, name) != current)
        refuse(ArchiveWriteError::Case::changed);
    rename(directory, temporary, name, Step::renameTarget, staged);
}

std::optional<QByteArray> DurableArchiveWriter::read(const QString& path, qint64 limit)
{
    const auto parent = PrivateArchivePath::existingParent(path);
    if (!parent)
        return std::nullopt;
    auto file = ArchiveSnapshot::read(parent->directory.get(), parent->name, std::min(limit, maximumSize));
    if (!file)
        return std::nullopt;
    return std::move(file->bytes);
}

} // namespace ferrolune
