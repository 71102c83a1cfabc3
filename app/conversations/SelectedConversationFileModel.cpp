#include "app/conversations/SelectedConversationFileModel.h"

#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"

namespace ferrolune {

using namespace Qt::StringLiterals;
using Operation = ConversationFiles::FileOperation;

SelectedConversationFileModel::SelectedConversationFileModel(QObject* parent) : QObject(parent)
{
    connect(&LuneLocalization::shared(), &LuneLocalization::revisionChanged, this,
            &SelectedConversationFileModel::redraw);
    redraw();
}

void SelectedConversationFileModel::setStore(FerroluneStore* store)
{
    if (m_store == store)
        return;
    if (m_store) {
        m_store->conversationFiles()->disconnect(this);
        m_store->sessionSources()->disconnect(this);
    }
    m_store = store;
    if (m_store) {
        ConversationFiles* files = m_store->conversationFiles();
        for (const auto signal :
             {&ConversationFiles::fileConnectionChanged, &ConversationFiles::fileOperationRunningChanged,
              &ConversationFiles::importStorageErrorChanged})
            connect(files, signal, this, &SelectedConversationFileModel::redraw);
        connect(m_store->sessionSources(), &SessionSources::showingDemoDataChanged, this,
                &SelectedConversationFileModel::redraw);
    }
    Q_EMIT storeChanged();
    redraw();
}

bool SelectedConversationFileModel::running() const
{
    return m_card.running;
}

void SelectedConversationFileModel::redraw()
{
    SelectedConversationFileCard::Input input;
    const ConversationFiles* files = m_store ? m_store->conversationFiles() : nullptr;
    if (files) {
        input.connection = dynamic_cast<const ConversationFileConnection*>(&files->fileConnection());
        input.operationRunning = files->fileOperationRunning();
        input.importStorageBlocked = files->importStorageError().has_value();
        input.showingDemoData = m_store->sessionSources()->showingDemoData();
        input.hasImportedSessions = !files->importedSessions().isEmpty();
    }
    draw(input);
}

void SelectedConversationFileModel::draw(const SelectedConversationFileCard::Input& input)
{
    m_card = SelectedConversationFileCard::make(input);
    m_reviewKey.clear();
    m_review = {};
    if (input.connection && input.connection->preview()) {
        const ConversationFilePreview& preview = *input.connection->preview();
        m_review = SelectedConversationFileReviewContent::make(
            preview, input.connection->previewError(), input.operationRunning, input.importStorageBlocked);
        m_reviewKey = preview.id.toString(QUuid::WithoutBraces);
    }
    Q_EMIT changed();
}

QVariantMap SelectedConversationFileModel::texts() const
{
    return QVariantMap{
        {u"heading"_s, LuneL(u"所选对话文件"_s)},
        {u"reading"_s, LuneL(u"正在读取文件"_s)},
        {u"badge"_s, LuneL(u"我的记录"_s)},
        {u"demoNote"_s, LuneL(u"文件属于“我的记录”，工作台仍显示示例。"_s)},
        {u"lastCheckedLabel"_s, LuneL(u"上次检查"_s) + u"："_s},
        {u"savedAtLabel"_s, LuneL(u"保存时间"_s) + u"："_s},
        {u"previewAgain"_s, LuneL(u"重新预览"_s)},
        {u"refresh"_s, LuneL(u"刷新"_s)},
        {u"disconnect"_s, LuneL(u"断开"_s)},
        {u"disconnectTip"_s, LuneL(u"断开文件读取，保留已保存的对话与进度记录"_s)},
        {u"cancelReading"_s, LuneL(u"取消读取"_s)},
        {u"cancel"_s, LuneL(u"取消"_s)},
    };
}

void SelectedConversationFileModel::refresh()
{
    if (m_store)
        m_store->conversationFiles()->runFileOperation(Operation::of(Operation::Kind::refresh));
}

void SelectedConversationFileModel::previewAgain()
{
    if (m_store)
        m_store->conversationFiles()->runFileOperation(Operation::of(Operation::Kind::previewAgain));
}

void SelectedConversationFileModel::disconnectFile()
{
    // The store cancels the running read, disconnects and tells the user.
    if (m_store)
        m_store->conversationFiles()->disconnectFile();
}

void SelectedConversationFileModel::cancelReading()
{
    if (m_store)
        m_store->conversationFiles()->cancelFilePreview();
}

void SelectedConversationFileModel::confirm()
{
    if (m_store)
        m_store->conversationFiles()->runFileOperation(Operation::of(Operation::Kind::confirm));
}

} // namespace ferrolune
