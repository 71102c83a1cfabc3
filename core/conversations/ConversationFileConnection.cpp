#include "core/conversations/ConversationFileConnection.h"

#include "core/conversations/ImportedSessionRepositoryError.h"
#include "core/localization/LuneL.h"

#include <QUrl>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

using ReadKind = LocalConversationFileReadStatus::Kind;
using StatusKind = ConversationFileConnectionStatus::Kind;

} // namespace

ConversationFileConnection::ConversationFileConnection(ReaderFactory makeReader)
    : m_makeReader(makeReader ? std::move(makeReader)
                              : [](const QString& url, ConversationImportFormat format) {
                                    return LocalConversationFileReader(url, format);
                                })
{}

std::unique_ptr<ConversationFileConnectionInterface> ConversationFileConnection::clone() const
{
    return std::make_unique<ConversationFileConnection>(*this);
}

QString ConversationFileConnection::lastPathComponent(const QString& url)
{
    return QUrl(url).fileName();
}

void ConversationFileConnection::clearPreviewState()
{
    m_candidate.reset();
    m_preview.reset();
    m_previewError.reset();
    m_previewValidated = false;
}

void ConversationFileConnection::clearSelectionError()
{
    m_selectionError.reset();
    m_selectionErrorFilename.reset();
    m_selectionErrorIsReconfirmation = false;
}

void ConversationFileConnection::prepareSelection(const QString& url, ConversationImportFormat format,
                                                  bool isReconfirmation)
{
    clearPreviewState();
    clearSelectionError();
    Selection selection{url, format, m_makeReader(url, format)};
    const LocalConversationFileReadResult result = selection.reader.read();
    if (result.status.kind == ReadKind::updated && result.snapshot) {
        m_preview = ConversationFilePreview{QUuid::createUuid(), lastPathComponent(url), *result.snapshot,
                                            isReconfirmation};
        m_candidate = std::move(selection);
        return;
    }
    m_selectionError = readMessage(result.status);
    m_selectionErrorFilename = lastPathComponent(url);
    m_selectionErrorIsReconfirmation = isReconfirmation;
}

void ConversationFileConnection::cancelPreview()
{
    clearPreviewState();
}

void ConversationFileConnection::prepareReconfirmation()
{
    if (m_status.kind != StatusKind::requiresConfirmation || !m_active)
        return;
    const QString url = m_active->url;
    prepareSelection(url, m_active->format, true);
}

void ConversationFileConnection::validatePreview()
{
    m_previewValidated = false;
    if (!m_candidate || !m_preview)
        return;
    // Only the very bytes that were previewed may be committed: growth counts as a change too.
    if (m_candidate->reader.read().status.kind == ReadKind::unchanged) {
        m_previewValidated = true;
        return;
    }
    const QString filename = lastPathComponent(m_candidate->url);
    const bool isReconfirmation = m_preview->isReconfirmation;
    clearPreviewState();
    m_selectionError =
        LuneL(u"文件在预览后发生变化或暂时无法读取，请重新选择或重新预览。已有档案没有改动。"_s);
    m_selectionErrorFilename = filename;
    m_selectionErrorIsReconfirmation = isReconfirmation;
}

bool ConversationFileConnection::commitPreview(Instant now, const Save& save)
{
    if (!m_previewValidated || !m_preview || !m_candidate)
        return false;
    m_previewValidated = false;
    try {
        save(m_preview->batch);
    } catch (...) {
        m_previewError = saveMessage(std::current_exception());
        return false;
    }
    m_active = std::move(m_candidate);
    m_unsavedSnapshot.reset();
    m_lastAttemptAt = now;
    m_lastCheckedAt = now;
    m_lastSavedAt = now;
    m_hasDisconnected = false;
    m_status = ConversationFileConnectionStatus::of(StatusKind::saved);
    clearPreviewState();
    clearSelectionError();
    return true;
}

void ConversationFileConnection::refresh(Instant now)
{
    if (!canRefresh())
        return;
    const LocalConversationFileReadResult result = m_active->reader.read();
    m_lastAttemptAt = now;
    clearSelectionError();
    switch (result.status.kind) {
    case ReadKind::requiresConfirmation:
        m_status = ConversationFileConnectionStatus::of(StatusKind::requiresConfirmation);
        m_status.reason = result.status.reason;
        break;
    case ReadKind::failure:
        m_status = ConversationFileConnectionStatus::of(StatusKind::readFailed);
        m_status.readError = result.status.error;
        break;
    case ReadKind::updated:
        m_lastCheckedAt = now;
        m_unsavedSnapshot = result.snapshot;
        m_status = ConversationFileConnectionStatus::of(StatusKind::readyToSave);
        break;
    case ReadKind::unchanged:
        m_lastCheckedAt = now;
        m_status = ConversationFileConnectionStatus::of(m_unsavedSnapshot ? StatusKind::readyToSave
                                                                          : StatusKind::unchanged);
        break;
    case ReadKind::waitingForCompleteLine:
        m_status = ConversationFileConnectionStatus::of(StatusKind::waitingForCompleteLine);
        break;
    }
}

bool ConversationFileConnection::saveRefresh(Instant now, const Save& save)
{
    if (m_status.kind != StatusKind::readyToSave || !m_unsavedSnapshot)
        return false;
    try {
        save(*m_unsavedSnapshot);
    } catch (...) {
        m_status = ConversationFileConnectionStatus::of(StatusKind::saveFailed);
        m_status.saveMessage = saveMessage(std::current_exception());
        return false;
    }
    m_unsavedSnapshot.reset();
    m_lastSavedAt = now;
    m_status = ConversationFileConnectionStatus::of(StatusKind::saved);
    return true;
}

void ConversationFileConnection::disconnect()
{
    m_active.reset();
    m_unsavedSnapshot.reset();
    clearPreviewState();
    clearSelectionError();
    m_status = ConversationFileConnectionStatus::of(StatusKind::disconnected);
    m_lastAttemptAt.reset();
    m_lastCheckedAt.reset();
    m_lastSavedAt.reset();
    m_hasDisconnected = true;
}

bool ConversationFileConnection::canRefresh() const
{
    return m_active && !m_preview && m_status.kind != StatusKind::requiresConfirmation;
}

bool ConversationFileConnection::needsConfirmation() const
{
    return m_status.kind == StatusKind::requiresConfirmation;
}

std::optional<QString> ConversationFileConnection::selectedURL() const
{
    return m_active ? std::optional(m_active->url) : std::nullopt;
}

std::optional<QString> ConversationFileConnection::previewURL() const
{
    return m_candidate ? std::optional(m_candidate->url) : std::nullopt;
}

std::optional<ConversationImportFormat> ConversationFileConnection::format() const
{
    return m_active ? std::optional(m_active->format) : std::nullopt;
}

std::optional<QString> ConversationFileConnection::filename() const
{
    return m_active ? std::optional(lastPathComponent(m_active->url)) : std::nullopt;
}

QString ConversationFileConnection::readMessage(const LocalConversationFileReadStatus& status)
{
    using Case = LocalConversationFileReadError::Case;
    if (status.kind == ReadKind::waitingForCompleteLine)
        return LuneL(u"文件还没有完整内容，请写入完成后重新选择。已有档案未改动。"_s);
    if (status.kind != ReadKind::failure || !status.error)
        return LuneL(u"暂时无法预览这个文件，请重新选择。已有档案未改动。"_s);
    switch (status.error->reason()) {
    case Case::invalidContent:
        return LuneL(u"这份文件暂时无法解析，请核对来源和文件格式。"_s);
    case Case::fileTooLarge:
        return LuneL(u"文件超过 10 MiB，暂时无法读取。"_s);
    case Case::permissionDenied:
        return LuneL(u"暂时没有权限读取这个文件，请重新选择可访问的会话文件。"_s);
    case Case::missing:
        return LuneL(u"找不到所选文件，文件可能已移动或删除。"_s);
    case Case::notRegularFile:
        return LuneL(u"所选项目不是可读取的普通文件，请重新选择。"_s);
    case Case::readFailed:
    case Case::changedDuringRead:
    case Case::notLocalFile:
    case Case::unsupportedFormat:
        break;
    }
    return LuneL(u"这次未能读取文件，请重试或重新选择。"_s);
}

QString ConversationFileConnection::saveMessage(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ImportedSessionRepositoryError& archiveError) {
        return archiveError.message();
    } catch (...) {
        return LuneL(u"读取成功，但未能保存到本机。已有档案未改动，请检查存储后重试。"_s);
    }
}

} // namespace ferrolune
