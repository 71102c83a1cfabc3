#include "core/conversations/LocalConversationFileReader.h"

#include "core/conversations/ConversationImporter.h"
#include "core/json/JsonDecodeError.h"
#include "core/json/JsonText.h"
#include "hooksupport/PosixIO.h"

#include <QFile>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace ferrolune {

namespace {

using Reader = LocalConversationFileReader;
using ReadError = LocalConversationFileReadError;

constexpr qint64 chunkBytes = 65536;

Reader::FileStatus fileStatus(const struct statx& stx)
{
    Reader::FileStatus status;
    status.identity.device = static_cast<std::int64_t>(makedev(stx.stx_dev_major, stx.stx_dev_minor));
    status.identity.inode = stx.stx_ino;
    // A file system without birth times leaves (0, 0); device and inode still decide.
    if (stx.stx_mask & STATX_BTIME) {
        status.identity.birthSeconds = stx.stx_btime.tv_sec;
        status.identity.birthNanoseconds = stx.stx_btime.tv_nsec;
    }
    status.isRegular = S_ISREG(stx.stx_mode);
    status.size = static_cast<std::int64_t>(stx.stx_size);
    status.modifiedSeconds = stx.stx_mtime.tv_sec;
    status.modifiedNanoseconds = stx.stx_mtime.tv_nsec;
    status.changedSeconds = stx.stx_ctime.tv_sec;
    status.changedNanoseconds = stx.stx_ctime.tv_nsec;
    return status;
}

constexpr unsigned statusMask = STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_BTIME;

Reader::FileStatus pathStatus(const QByteArray& path)
{
    struct statx stx
    {};
    if (::statx(AT_FDCWD, path.constData(), AT_SYMLINK_NOFOLLOW, statusMask, &stx) != 0)
        throw ReadError::fromErrno(errno);
    return fileStatus(stx);
}

Reader::FileStatus descriptorStatus(int descriptor)
{
    struct statx stx
    {};
    if (::statx(descriptor, "", AT_EMPTY_PATH, statusMask, &stx) != 0)
        throw ReadError::fromErrno(errno);
    return fileStatus(stx);
}

class Descriptor
{
public:
    explicit Descriptor(int descriptor) : m_descriptor(descriptor) {}
    ~Descriptor() { ::close(m_descriptor); }
    Q_DISABLE_COPY_MOVE(Descriptor)
    int get() const { return m_descriptor; }

private:
    int m_descriptor;
};

bool sameTimes(const Reader::FileStatus& a, const Reader::FileStatus& b)
{
    return a.modifiedSeconds == b.modifiedSeconds && a.modifiedNanoseconds == b.modifiedNanoseconds &&
           a.changedSeconds == b.changedSeconds && a.changedNanoseconds == b.changedNanoseconds;
}

} // namespace

LocalConversationFileReader::LocalConversationFileReader(QString url, ConversationImportFormat format,
                                                         Decode decode)
    : m_url(std::move(url)), m_format(format),
      m_decode(decode ? std::move(decode) : Decode(&ConversationImporter::decode))
{}

LocalConversationFileReadResult
LocalConversationFileReader::result(LocalConversationFileReadStatus status) const
{
    return {std::move(status), m_snapshot};
}

LocalConversationFileReadResult
LocalConversationFileReader::requireConfirmation(LocalConversationFileConfirmationReason reason)
{
    m_confirmationReason = reason;
    return result(LocalConversationFileReadStatus::confirmation(reason));
}

void LocalConversationFileReader::observe(const FileStatus& status)
{
    if (status.size < 0)
        throw ReadError(ReadError::Case::readFailed);
    if (m_observedFile) {
        if (status.identity != m_observedFile->identity)
            throw ObservationInterruption{LocalConversationFileConfirmationReason::replaced};
        if (status.size < m_observedFile->byteCount)
            throw ObservationInterruption{LocalConversationFileConfirmationReason::truncated};
    }
    m_observedFile = FileObservation{status.identity, status.size};
}

LocalConversationFileReadResult LocalConversationFileReader::read()
{
    using Status = LocalConversationFileReadStatus;
    if (m_confirmationReason)
        return result(Status::confirmation(*m_confirmationReason));
    if (m_format != ConversationImportFormat::codexJSONL && m_format != ConversationImportFormat::claudeJSONL)
        return result(Status::failure(ReadError(ReadError::Case::unsupportedFormat)));
    const QUrl url(m_url);
    if (!url.isLocalFile())
        return result(Status::failure(ReadError(ReadError::Case::notLocalFile)));

    FileContents contents;
    try {
        contents = readBoundedFile(url.toLocalFile(), [this](const FileStatus& status) { observe(status); });
    } catch (const ObservationInterruption& interruption) {
        return requireConfirmation(interruption.reason);
    } catch (const ReadError& error) {
        return result(Status::failure(error));
    } catch (...) {
        return result(Status::failure(ReadError(ReadError::Case::readFailed)));
    }

    if (m_identity && *m_identity != contents.identity)
        return requireConfirmation(LocalConversationFileConfirmationReason::replaced);
    if (m_observedBytes) {
        if (contents.bytes.size() < m_observedBytes->size())
            return requireConfirmation(LocalConversationFileConfirmationReason::truncated);
        if (!contents.bytes.startsWith(*m_observedBytes))
            return requireConfirmation(LocalConversationFileConfirmationReason::rewritten);
        if (contents.bytes.size() == m_observedBytes->size())
            return result(m_contentStatus.kind == Status::Kind::updated ? Status::of(Status::Kind::unchanged)
                                                                        : m_contentStatus);
    }
    m_identity = contents.identity;
    m_observedBytes = contents.bytes;
    if (hasUnfinishedTail(contents.bytes)) {
        m_contentStatus = Status::of(Status::Kind::waitingForCompleteLine);
        return result(m_contentStatus);
    }
    try {
        m_snapshot = m_decode(contents.bytes, m_format);
        m_contentStatus = Status::of(Status::Kind::updated);
    } catch (const ConversationImportError& error) {
        m_contentStatus = Status::failure(ReadError(error));
    } catch (...) {
        m_contentStatus = Status::failure(ReadError(ReadError::Case::readFailed));
    }
    return result(m_contentStatus);
}

LocalConversationFileReader::FileContents
LocalConversationFileReader::readBoundedFile(const QString& path, const Observer& observe)
{
    const QByteArray name = QFile::encodeName(path);
    const FileStatus first = pathStatus(name);
    if (!first.isRegular)
        throw ReadError(ReadError::Case::notRegularFile);
    observe(first);

    const int opened = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (opened < 0)
        throw ReadError::fromErrno(errno);
    const Descriptor descriptor(opened);
    const FileStatus before = descriptorStatus(descriptor.get());
    if (!before.isRegular)
        throw ReadError(ReadError::Case::notRegularFile);
    if (before.identity != first.identity)
        throw ReadError(ReadError::Case::changedDuringRead);
    observe(before);
    if (before.size > maximumFileBytes)
        throw ReadError(ReadError::Case::fileTooLarge);

    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(before.size));
    while (bytes.size() < maximumFileBytes + 1) {
        const qint64 request = std::min(chunkBytes, maximumFileBytes + 1 - bytes.size());
        const qsizetype held = bytes.size();
        bytes.resize(held + request);
        const ssize_t count =
            PosixIO::readSome(descriptor.get(), bytes.data() + held, static_cast<size_t>(request));
        if (count < 0) {
            bytes.resize(held);
            throw ReadError::fromErrno(errno);
        }
        bytes.resize(held + count);
        if (count == 0)
            break;
    }

    const FileStatus after = descriptorStatus(descriptor.get());
    observe(after);
    if (bytes.size() > maximumFileBytes)
        throw ReadError(ReadError::Case::fileTooLarge);
    const FileStatus last = pathStatus(name);
    const bool consistent = last.isRegular && last.identity == before.identity &&
                            after.identity == before.identity && after.size == before.size &&
                            bytes.size() == before.size && sameTimes(before, after);
    if (!consistent)
        throw ReadError(ReadError::Case::changedDuringRead);
    return {after.identity, bytes};
}

bool LocalConversationFileReader::hasUnfinishedTail(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return true;
    if (bytes.back() == '\n')
        return false;
    const QByteArrayView tail = bytes.sliced(bytes.lastIndexOf('\n') + 1);
    if (std::all_of(tail.begin(), tail.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; }))
        return false;
    try {
        return !parseJson(tail).is_object();
    } catch (const JsonDecodeError&) {
        return true;
    }
}

} // namespace ferrolune
