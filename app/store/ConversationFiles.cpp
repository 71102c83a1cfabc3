#include "app/store/ConversationFiles.h"

#include "app/store/DataFile.h"
#include "app/store/Publish.h"
#include "core/conversations/ImportedSessionRepositoryError.h"
#include "core/localization/LuneL.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <system_error>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

// Why a demo switch was not saved, in the user's words; nothing when that is not known.
std::optional<QString> switchFailure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ImportedSessionRepositoryError& error) {
        // A switch brings no batch: only the file another writer changed can refuse it.
        return error.changedFileMessage();
    } catch (const std::system_error& error) {
        const int cause = error.code().value();
        if (error.code().category() == std::generic_category() && (cause == ENOSPC || cause == EDQUOT))
            return LuneL(u"磁盘已满，导入记录未能写入。原文件未改动。"_s);
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace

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
    // What the file held, and what only this copy holds, is saved with the batch and listed. The
    // list is handed over while the save writes, so that no value is held twice.
    m_importedRepository->saveListed(m_importedRepository->merging(batch, demo), m_importedSessions);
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
        m_importedRepository->saveListed(ImportedSessionArchive{1, m_importedSessions, value},
                                         m_importedSessions);
    } catch (...) {
        // Its reason stays until a load or a save of the archive succeeds, or another switch fails.
        const std::optional<QString> reason = switchFailure(std::current_exception());
        publish(this, m_demoSwitchError, reason, &ConversationFiles::demoSwitchErrorChanged);
        Q_EMIT toastRequested(reason ? LuneL(u"切换失败，原记录已保留。{0}"_s, *reason)
                                     : LuneL(u"切换失败，原记录已保留"_s));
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
