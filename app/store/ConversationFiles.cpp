#include "app/store/ConversationFiles.h"

#include "app/store/CodexLiveActivity.h"
#include "app/store/ContinuityRecords.h"
#include "app/store/DataFile.h"
#include "app/store/Publish.h"
#include "app/store/SessionSources.h"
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

void ConversationFiles::loadImported()
{
    SessionSources& sources = m_uses.sessions;
    std::optional<ImportedSessionArchive> archive;
    try {
        archive = m_importedRepository->load();
    } catch (...) {
        publish(this, m_importStorageError,
                std::optional<QString>(LuneL(u"导入记录暂时无法读取，原文件已保留；修复前不会覆盖。"_s)),
                &ConversationFiles::importStorageErrorChanged);
        const QList<ContinuityRecord>& records = m_uses.continuity.records();
        if (std::any_of(records.begin(), records.end(), [](const auto& record) { return !record.isDemo; })) {
            sources.setShowingDemoData(false);
            sources.setSessions({});
            sources.setUsage({});
        }
        return;
    }
    if (!archive)
        return;
    m_importedSessions = archive->sessions;
    sources.setShowingDemoData(archive->showingDemoData);
    if (!archive->showingDemoData) {
        sources.setSessions(archive->sessions);
        sources.setUsage({});
    }
}

void ConversationFiles::importConversations(const ImportedConversationBatch& batch, bool selectImported)
{
    if (m_importStorageError)
        throw ImportedSessionRepositoryError(ImportedSessionRepositoryError::Case::invalidArchive);
    SessionSources& sources = m_uses.sessions;
    // A confirmed file is real data; a followed file's refresh keeps the mode it finds.
    const bool demo = !selectImported && sources.showingDemoData();
    const ImportedSessionArchive archive = m_importedRepository->merging(batch, demo);
    m_importedRepository->save(archive);
    m_importedSessions = archive.sessions;

    if (selectImported) {
        sources.setShowingDemoData(false);
        sources.refreshVisibleData();
        if (!batch.sessions.isEmpty())
            sources.setSelectedSessionID(batch.sessions.first().id);
        else
            sources.selectFirstSession();
        m_uses.codexLive.updateCodexRuntimeSelection({});
        Q_EMIT pageRequested(WorkbenchPage::sessions);
        Q_EMIT toastRequested(LuneL(u"对话已保存到本机"_s));
        return;
    }
    if (sources.showingDemoData())
        return;
    sources.setSessions(sources.personalSessions());
    if (!sources.selectedSession()) {
        sources.selectFirstSession();
        m_uses.codexLive.updateCodexRuntimeSelection({});
    }
    Q_EMIT toastRequested(LuneL(u"对话已保存到本机"_s));
}

void ConversationFiles::setShowingDemoData(bool value)
{
    SessionSources& sources = m_uses.sessions;
    if (m_importStorageError) {
        sources.setShowingDemoData(value);
        sources.refreshVisibleData();
        Q_EMIT toastRequested(LuneL(u"已切换查看；导入档案暂不可写，已记下的进度仍可查看"_s));
        return;
    }
    try {
        m_importedRepository->save(ImportedSessionArchive{1, m_importedSessions, value});
    } catch (...) {
        Q_EMIT toastRequested(LuneL(u"切换失败，原记录已保留"_s));
        return;
    }
    sources.setShowingDemoData(value);
    sources.refreshVisibleData();
}

} // namespace ferrolune
