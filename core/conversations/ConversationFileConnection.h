#pragma once

#include "core/conversations/ConversationFileConnectionInterface.h"
#include "core/conversations/ConversationFileConnectionStatus.h"
#include "core/conversations/LocalConversationFileReader.h"

#include <QUuid>

namespace ferrolune {

// What the user is asked to confirm before a chosen file reaches the archive.
struct ConversationFilePreview
{
    QUuid id;
    QString filename;
    ImportedConversationBatch batch;
    bool isReconfirmation = false;

    friend bool operator==(const ConversationFilePreview&, const ConversationFilePreview&) = default;
};

// The one conversation file the user follows: a preview confirmed before anything is saved,
// then growth saved on refresh, and a new confirmation once the file was cut or replaced.
class ConversationFileConnection final : public ConversationFileConnectionInterface
{
public:
    // Makes the reader of a chosen file; tests hand in a counting decode.
    using ReaderFactory =
        std::function<LocalConversationFileReader(const QString&, ConversationImportFormat)>;

    explicit ConversationFileConnection(ReaderFactory makeReader = {});
    ConversationFileConnection(const ConversationFileConnection&) = default;
    ConversationFileConnection& operator=(const ConversationFileConnection&) = default;

    std::unique_ptr<ConversationFileConnectionInterface> clone() const override;

    void prepareSelection(const QString& url, ConversationImportFormat format,
                          bool isReconfirmation) override;
    void prepareReconfirmation() override;
    void validatePreview() override;
    bool commitPreview(Instant now, const Save& save) override;
    void refresh(Instant now) override;
    bool saveRefresh(Instant now, const Save& save) override;
    void cancelPreview() override;
    void disconnect() override;

    bool canRefresh() const override;
    std::optional<QString> selectedURL() const override;
    std::optional<QString> previewURL() const override;
    std::optional<ConversationImportFormat> format() const;
    std::optional<QString> filename() const;
    bool needsConfirmation() const;

    const std::optional<ConversationFilePreview>& preview() const { return m_preview; }
    const std::optional<QString>& previewError() const { return m_previewError; }
    const std::optional<QString>& selectionError() const { return m_selectionError; }
    const std::optional<QString>& selectionErrorFilename() const { return m_selectionErrorFilename; }
    bool selectionErrorIsReconfirmation() const { return m_selectionErrorIsReconfirmation; }
    const ConversationFileConnectionStatus& status() const { return m_status; }
    const std::optional<Instant>& lastAttemptAt() const { return m_lastAttemptAt; }
    const std::optional<Instant>& lastCheckedAt() const { return m_lastCheckedAt; }
    const std::optional<Instant>& lastSavedAt() const { return m_lastSavedAt; }
    bool hasDisconnected() const { return m_hasDisconnected; }

    static QString readMessage(const LocalConversationFileReadStatus& status);
    static QString saveMessage(const std::exception_ptr& error);
    static QString lastPathComponent(const QString& url);

private:
    struct Selection
    {
        QString url;
        ConversationImportFormat format;
        LocalConversationFileReader reader;
    };

    void clearPreviewState();
    void clearSelectionError();

    ReaderFactory m_makeReader;
    std::optional<Selection> m_active;
    std::optional<Selection> m_candidate;
    std::optional<ImportedConversationBatch> m_unsavedSnapshot;
    bool m_previewValidated = false;
    std::optional<ConversationFilePreview> m_preview;
    std::optional<QString> m_previewError;
    std::optional<QString> m_selectionError;
    std::optional<QString> m_selectionErrorFilename;
    bool m_selectionErrorIsReconfirmation = false;
    ConversationFileConnectionStatus m_status;
    std::optional<Instant> m_lastAttemptAt;
    std::optional<Instant> m_lastCheckedAt;
    std::optional<Instant> m_lastSavedAt;
    bool m_hasDisconnected = false;
};

} // namespace ferrolune
