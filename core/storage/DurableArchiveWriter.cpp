#include "core/storage/DurableArchiveWriter.h"

#include "core/storage/ArchiveReadStream.h"
#include "core/storage/ArchiveSnapshot.h"
#include "core/storage/ArchiveWriteError.h"
#include "core/storage/ArchiveWriteSeam.h"
#include "core/storage/PrivateArchivePath.h"
#include "hooksupport/FileDescriptor.h"
#include "hooksupport/PosixIO.h"

#include <QCryptographicHash>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace ferrolune {

namespace {

using Step = ArchiveWriteSeam::Step;

constexpr auto digestAlgorithm = QCryptographicHash::Blake2b_256;

[[noreturn]] void refuse(ArchiveWriteError::Case kind)
{
    throw ArchiveWriteError(kind);
}

// One file as a read saw it: its identity and times, and its content's digest instead of the
// content, so that checking a file never holds it.
struct Seen
{
    ArchiveSnapshot identity;
    QByteArray digest;

    friend bool operator==(const Seen&, const Seen&) = default;
};

// Reads `name` through the stream's checks, handing each piece to `piece`; nothing when it does
// not exist.
std::optional<Seen> readSeen(int directory, const QByteArray& name, qint64 limit,
                             const std::function<void(std::string_view)>& piece = {})
{
    auto stream = ArchiveReadStream::open(directory, name, limit);
    if (!stream)
        return std::nullopt;
    QCryptographicHash hash(digestAlgorithm);
    for (auto next = stream->next(); !next.empty(); next = stream->next()) {
        hash.addData(QByteArrayView(next.data(), static_cast<qsizetype>(next.size())));
        if (piece)
            piece(next);
    }
    return Seen{ArchiveSnapshot::describe(stream->status()), hash.result()};
}

std::optional<Seen> snapshot(int directory, const QByteArray& name)
{
    return readSeen(directory, name, DurableArchiveWriter::maximumSize);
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
QByteArray stage(int directory, QByteArrayView data, StagedFiles& staged)
{
    auto [file, name] = openTemporary(directory, staged);
    writePiece(file.get(), std::string_view(data.data(), static_cast<std::size_t>(data.size())));
    syncTemporary(file.get());
    return name;
}

// Copies the file `name` to a new private temporary file of the directory, synced to disk, and
// returns its name; changed unless the copy is exactly what `current` saw.
QByteArray stageCopy(int directory, const QByteArray& name, const Seen& current, StagedFiles& staged)
{
    auto [file, temporary] = openTemporary(directory, staged);
    const auto copied =
        readSeen(directory, name, DurableArchiveWriter::maximumSize,
                 [descriptor = file.get()](std::string_view piece) { writePiece(descriptor, piece); });
    if (copied != current)
        refuse(ArchiveWriteError::Case::changed);
    syncTemporary(file.get());
    return temporary;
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

DurableArchiveWriter::Expectation
DurableArchiveWriter::Expectation::bytes(const std::optional<QByteArray>& bytes)
{
    return Expectation(true, bytes ? std::optional(DurableArchiveWriter::digest(*bytes)) : std::nullopt);
}

QByteArray DurableArchiveWriter::digest(QByteArrayView data)
{
    return QCryptographicHash::hash(data, digestAlgorithm);
}

void DurableArchiveWriter::write(QByteArrayView data, const QString& path)
{
    write(data, path, Expectation::none());
}

void DurableArchiveWriter::write(QByteArrayView data, const QString& path, const Expectation& expectation)
{
    if (data.size() > maximumSize)
        refuse(ArchiveWriteError::Case::unsafePath);
    const auto parent = PrivateArchivePath::parent(path);
    const int directory = parent.directory.get();
    const auto& name = parent.name;
    const auto backup = name + ".bak";

    // Contents are compared by their digests, so that neither the file nor its backup is held.
    const auto current = snapshot(directory, name);
    const auto currentDigest = current ? std::optional(current->digest) : std::nullopt;
    if (expectation.isActive() && expectation.expectedDigest() != currentDigest)
        refuse(ArchiveWriteError::Case::changed);
    if (current && currentDigest == digest(data))
        return;
    const auto previousBackup = snapshot(directory, backup);

    StagedFiles staged(directory);
    const auto temporary = stage(directory, data, staged);
    if (current) {
        const auto backupTemporary = stageCopy(directory, name, *current, staged);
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

std::optional<QByteArray> DurableArchiveWriter::readDigest(const QString& path, qint64 limit)
{
    const auto parent = PrivateArchivePath::existingParent(path);
    if (!parent)
        return std::nullopt;
    auto seen = readSeen(parent->directory.get(), parent->name, std::min(limit, maximumSize));
    if (!seen)
        return std::nullopt;
    return std::move(seen->digest);
}

} // namespace ferrolune
