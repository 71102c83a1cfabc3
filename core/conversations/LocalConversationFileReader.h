#pragma once

#include "core/conversations/ImportedConversationBatch.h"
#include "core/conversations/LocalConversationFileReadError.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace ferrolune {

// Why the followed file needs the user's confirmation before it is read again.
enum class LocalConversationFileConfirmationReason
{
    truncated,
    replaced,
    rewritten
};

// The outcome of one check of the followed file.
struct LocalConversationFileReadStatus
{
    enum class Kind
    {
        requiresConfirmation,
        failure,
        updated,
        unchanged,
        waitingForCompleteLine
    };

    Kind kind = Kind::unchanged;
    LocalConversationFileConfirmationReason reason = LocalConversationFileConfirmationReason::truncated;
    std::optional<LocalConversationFileReadError> error;

    static LocalConversationFileReadStatus of(Kind kind) { return {kind, {}, std::nullopt}; }
    static LocalConversationFileReadStatus confirmation(LocalConversationFileConfirmationReason reason)
    {
        return {Kind::requiresConfirmation, reason, std::nullopt};
    }
    static LocalConversationFileReadStatus failure(LocalConversationFileReadError error)
    {
        return {Kind::failure, {}, std::move(error)};
    }

    friend bool operator==(const LocalConversationFileReadStatus& left,
                           const LocalConversationFileReadStatus& right)
    {
        return left.kind == right.kind &&
               (left.kind != Kind::requiresConfirmation || left.reason == right.reason) &&
               (left.kind != Kind::failure || left.error == right.error);
    }
};

struct LocalConversationFileReadResult
{
    LocalConversationFileReadStatus status;
    std::optional<ImportedConversationBatch> snapshot;
};

// Follows one user-chosen conversation log by bounded, append-only re-reading: new content is
// accepted only when it continues what was accepted before. A value; copies are independent.
class LocalConversationFileReader
{
public:
    static constexpr qint64 maximumFileBytes = 10485760;

    using Decode = std::function<ImportedConversationBatch(QByteArrayView, ConversationImportFormat)>;

    struct FileIdentity
    {
        std::int64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t birthSeconds = 0;
        std::int64_t birthNanoseconds = 0;

        friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
    };

    // One file status record taken while reading.
    struct FileStatus
    {
        FileIdentity identity;
        bool isRegular = false;
        std::int64_t size = 0;
        std::int64_t modifiedSeconds = 0;
        std::int64_t modifiedNanoseconds = 0;
        std::int64_t changedSeconds = 0;
        std::int64_t changedNanoseconds = 0;
    };

    struct FileContents
    {
        FileIdentity identity;
        QByteArray bytes;
    };

    // Thrown by the observer when the file was truncated or replaced meanwhile.
    struct ObservationInterruption
    {
        LocalConversationFileConfirmationReason reason;
    };

    using Observer = std::function<void(const FileStatus&)>;

    // `url` is a URL text ("file:///…"); nothing is read until read().
    LocalConversationFileReader(QString url, ConversationImportFormat format, Decode decode = {});

    // One check; never throws.
    LocalConversationFileReadResult read();

    // Reads a whole regular file (no link, no device, no pipe) of at most maximumFileBytes as one
    // consistent picture. Throws LocalConversationFileReadError, or what the observer throws.
    static FileContents readBoundedFile(const QString& path, const Observer& observe);
    // True while the last line is still being written.
    static bool hasUnfinishedTail(QByteArrayView bytes);

private:
    struct FileObservation
    {
        FileIdentity identity;
        std::int64_t byteCount = 0;
    };

    void observe(const FileStatus& status);
    LocalConversationFileReadResult result(LocalConversationFileReadStatus status) const;
    LocalConversationFileReadResult requireConfirmation(LocalConversationFileConfirmationReason reason);

    QString m_url;
    ConversationImportFormat m_format;
    Decode m_decode;
    std::optional<FileIdentity> m_identity;
    std::optional<FileObservation> m_observedFile;
    std::optional<QByteArray> m_observedBytes;
    std::optional<ImportedConversationBatch> m_snapshot;
    LocalConversationFileReadStatus m_contentStatus;
    std::optional<LocalConversationFileConfirmationReason> m_confirmationReason;
};

} // namespace ferrolune
