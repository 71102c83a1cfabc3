#include "app/store/ConversationFiles.h"

#include "app/store/ContinuityRecords.h"
#include "app/store/Publish.h"
#include "app/store/SessionSources.h"
#include "core/localization/LuneL.h"

#include <algorithm>

namespace ferrolune {

using namespace Qt::StringLiterals;

ConversationFiles::ConversationFiles(StoreContext& context, QObject* parent)
    : QObject(parent), m_context(context)
{}

ConversationFiles::~ConversationFiles()
{
    if (m_task)
        m_task->cancel();
}

void ConversationFiles::openFiles()
{
    m_importedRepository =
        m_context.services.importedRepository(m_context.dataFile(u"imported-conversations.json"_s));
    m_fileConnection = m_context.services.fileConnection();
}

void ConversationFiles::loadImported()
{
    SessionSources& sources = *m_context.sessions;
    std::optional<ImportedSessionArchive> archive;
    try {
        archive = m_importedRepository->load();
    } catch (...) {
        publish(this, m_importStorageError,
                std::optional<QString>(LuneL(u"导入记录暂时无法读取，原文件已保留；修复前不会覆盖。"_s)),
                &ConversationFiles::importStorageErrorChanged);
        const QList<ContinuityRecord>& records = m_context.continuity->records();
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

void ConversationFiles::abandonFileOperation()
{
    m_operationID = QUuid::createUuid();
    if (m_task)
        m_task->cancel();
    m_task.reset();
    publish(this, m_operationRunning, false, &ConversationFiles::fileOperationRunningChanged);
}

} // namespace ferrolune
