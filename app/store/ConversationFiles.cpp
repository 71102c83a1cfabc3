#include "app/store/ConversationFiles.h"

#include "app/store/DataFile.h"
#include "app/store/Publish.h"
#include "core/conversations/ImportedSessionRepositoryError.h"
#include "core/localization/LuneL.h"

#include <algorithm>

namespace ferrolune {

using namespace Qt::StringLiterals;

ConversationFiles::ConversationFiles(Uses uses, QObject* parent) : QObject(parent), m_uses(std::move(uses)) {}

ConversationFiles::~ConversationFiles()
{
    if (m_task)
        m_task->cancel();
}

void ConversationFiles::openFiles()
{
    m_importedRepository =
        m_uses.importedRepository(dataFile(m_uses.dataDirectory, u"imported-conversations.json"_s));
    m_fileConnection = m_uses.fileConnection();
}

std::optional<bool> ConversationFiles::loadImported()
{
    std::optional<ImportedSessionArchive> archive;
    try {
        archive = m_importedRepository->load();
    } catch (...) {
        publish(this, m_importStorageError,
                std::optional<QString>(LuneL(u"导入记录暂时无法读取，原文件已保留；修复前不会覆盖。"_s)),
                &ConversationFiles::importStorageErrorChanged);
        return std::nullopt;
    }
    clearDemoSwitchError();
    if (!archive)
        return std::nullopt;
    m_importedSessions = archive->sessions;
    return archive->showingDemoData;
}

void ConversationFiles::importConversations(const ImportedConversationBatch& batch, bool selectImported)
{
    if (m_importStorageError)
        throw ImportedSessionRepositoryError(ImportedSessionRepositoryError::Case::invalidArchive);
    // A confirmed file is real data; a followed file's refresh keeps the mode it finds.
    const bool demo = !selectImported && m_demoShown;
    // What the file held, and what only this copy holds, is saved with the batch and listed.
    m_importedSessions = m_importedRepository->save(m_importedRepository->merging(batch, demo)).sessions;
    clearDemoSwitchError();

    if (selectImported) {
        Q_EMIT importSelected(batch.sessions.isEmpty() ? std::nullopt
                                                       : std::optional<QString>(batch.sessions.first().id));
        Q_EMIT pageRequested(WorkbenchPage::sessions);
        Q_EMIT toastRequested(LuneL(u"对话已保存到本机"_s));
        return;
    }
    if (m_demoShown)
        return;
    Q_EMIT importMerged();
    Q_EMIT toastRequested(LuneL(u"对话已保存到本机"_s));
}

void ConversationFiles::setShowingDemoData(bool value)
{
    if (m_importStorageError) {
        Q_EMIT demoModeChosen(value);
        Q_EMIT toastRequested(LuneL(u"已切换查看；导入档案暂不可写，已记下的进度仍可查看"_s));
        return;
    }
    try {
        m_importedSessions =
            m_importedRepository->save(ImportedSessionArchive{1, m_importedSessions, value}).sessions;
    } catch (const ImportedSessionRepositoryError& error) {
        publish(this, m_demoSwitchError, std::optional(error.message()),
                &ConversationFiles::demoSwitchErrorChanged);
        Q_EMIT toastRequested(LuneL(u"切换失败，原记录已保留。{0}"_s, error.message()));
        return;
    } catch (...) {
        // Not one of the archive's refusals: the last one's reason is no longer known to hold.
        clearDemoSwitchError();
        Q_EMIT toastRequested(LuneL(u"切换失败，原记录已保留"_s));
        return;
    }
    clearDemoSwitchError();
    Q_EMIT demoModeChosen(value);
}

void ConversationFiles::clearDemoSwitchError()
{
    publish(this, m_demoSwitchError, std::nullopt, &ConversationFiles::demoSwitchErrorChanged);
}

} // namespace ferrolune
