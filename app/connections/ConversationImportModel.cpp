#include "app/connections/ConversationImportModel.h"

#include "app/conversations/FileDialogFallback.h"
#include "app/store/DetachedTask.h"
#include "app/workbench/WorkbenchStoreFollower.h"
#include "core/connections/ConversationImportFile.h"
#include "core/conversations/ConversationImportError.h"
#include "core/conversations/ConversationImporter.h"
#include "core/localization/LuneL.h"
#include "core/localization/LuneList.h"
#include "core/localization/LuneLocalization.h"
#include "core/sessions/common/AgentIntegration.h"
#include "platform/FileChooser.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSet>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

ConversationImportFormat formatAt(int index)
{
    return allCases<ConversationImportFormat>()[static_cast<size_t>(std::clamp(index, 0, 2))];
}

QString failureText(ConversationImportFile::Failure failure)
{
    switch (failure) {
    case ConversationImportFile::Failure::notAFile:
        return LuneL(u"请选择对话文件，不能导入整个文件夹。现有记录没有改动。"_s);
    case ConversationImportFile::Failure::tooLarge:
        return LuneL(u"请选择不超过 10 MB 的单个对话文件。现有记录没有改动。"_s);
    case ConversationImportFile::Failure::unreadable:
        break;
    }
    return LuneL(u"无法读取这个文件，请检查文件权限和格式。现有记录没有改动。"_s);
}

} // namespace

ConversationImportModel::ConversationImportModel(QObject* parent) : QObject(parent)
{
    connect(&LuneLocalization::shared(), &LuneLocalization::languageDidChange, this,
            &ConversationImportModel::changed);
}

ConversationImportModel::~ConversationImportModel()
{
    leave();
}

void ConversationImportModel::setStore(WorkbenchStore* store)
{
    const auto shownPart = [](const WorkbenchState& state) {
        return std::make_tuple(state.page<ConnectionsIntents>().fileOperationRunning,
                               state.window.importStorageError);
    };
    if (m_store == store)
        return;
    leave();
    followStore(this, m_store, store, shownPart, &ConversationImportModel::changed);
    if (m_store) {
        m_store->conversationImport().enterConnections();
        m_entered = true;
    }
    Q_EMIT storeChanged();
    Q_EMIT changed();
}

void ConversationImportModel::setPage(ConnectionsPageModel* page)
{
    if (m_page == page)
        return;
    m_page = page;
    Q_EMIT pageChanged();
}

void ConversationImportModel::setFormat(int format)
{
    if (m_format == format)
        return;
    m_format = format;
    if (m_page)
        m_page->importFormatChanged(format);
    Q_EMIT changed();
}

bool ConversationImportModel::blocked() const
{
    return m_parsing || (m_store && m_store->state().page<ConnectionsIntents>().fileOperationRunning);
}

QStringList ConversationImportModel::formatLabels()
{
    QStringList labels;
    for (const ConversationImportFormat format : allCases<ConversationImportFormat>())
        labels.append(label(format));
    return labels;
}

QString ConversationImportModel::chooseTitle() const
{
    if (m_parsing)
        return LuneL(u"正在读取…"_s);
    return formatAt(m_format) == ConversationImportFormat::portableJSON ? LuneL(u"导入对话记录"_s)
                                                                        : LuneL(u"选择对话文件"_s);
}

bool ConversationImportModel::canChoose() const
{
    return !blocked() && !(m_store && m_store->state().window.importStorageError.has_value());
}

QString ConversationImportModel::explanation() const
{
    return formatAt(m_format) == ConversationImportFormat::portableJSON
               ? LuneL(u"导入文件中的对话，确认后保存到本机。"_s)
               : LuneL(u"确认所选文件后，可手动读取更新。"_s);
}

QString ConversationImportModel::help() const
{
    switch (formatAt(m_format)) {
    case ConversationImportFormat::portableJSON:
        return LuneL(
            u"通用 JSON 需符合 Ferrolune 对话格式，包含来源与消息。各软件导出的文件可能需要转换；不是实时连接。单文件不超过 10 MB。"_s);
    case ConversationImportFormat::codexJSONL:
        return LuneL(
            u"选择 Codex 的单个对话文件（.jsonl），预览确认后可手动刷新。只读取所选文件，不连接账户。单文件不超过 10 MiB。"_s);
    case ConversationImportFormat::claudeJSONL:
        return LuneL(
            u"选择 Claude Code 的单个对话文件（.jsonl），预览确认后可手动刷新。只读取所选文件，不连接账户。单文件不超过 10 MiB。"_s);
    }
    return {};
}

ConversationImportReview ConversationImportModel::review() const
{
    if (!m_batch)
        return {};
    QStringList names;
    QSet<QString> seen;
    QList<ConversationImportRow> rows;
    for (const AgentSession& session : m_batch->sessions) {
        const QString name = session.provider.name();
        if (!seen.contains(name)) {
            seen.insert(name);
            names.append(name);
        }
        if (rows.size() < 3)
            rows.append({QString::number(rows.size() + 1), session.title});
    }
    const qsizetype count = m_batch->sessions.size();
    return {true,
            m_filename,
            LuneList::join(names),
            LuneL(u"{0} 条对话"_s, count),
            rows,
            count > 3 ? LuneL(u"另有 {0} 条对话"_s, count - 3) : QString(),
            count > 0};
}

void ConversationImportModel::useFileChooser(std::unique_ptr<FileChooser> chooser)
{
    m_chooser = std::move(chooser);
    connect(m_chooser.get(), &FileChooser::finished, this,
            [this](FileChooser::Outcome outcome, const QUrl& url) {
                if (outcome == FileChooser::Outcome::failed)
                    chooserFailed();
                else if (outcome == FileChooser::Outcome::chosen)
                    fileChosen(url);
            });
}

QString ConversationImportModel::startFolder() const
{
    const ConversationImportFormat format = formatAt(m_format);
    if (format == ConversationImportFormat::portableJSON)
        return {};
    const AgentProvider provider =
        format == ConversationImportFormat::claudeJSONL ? AgentProvider::claude : AgentProvider::codex;
    AgentIntegration::Environment environment;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString& name : system.keys())
        environment.insert(name, system.value(name));
    const QString logs = format == ConversationImportFormat::claudeJSONL ? u"/projects"_s : u"/sessions"_s;
    for (const QString& root : AgentIntegration::dataRoots(provider, QDir::homePath(), environment)) {
        for (const QString& folder : {root + logs, root}) {
            if (QFileInfo(folder).isDir())
                return folder;
        }
    }
    return {};
}

void ConversationImportModel::choose()
{
    if (blocked())
        return;
    if (!m_chooser)
        useFileChooser(std::make_unique<FileChooser>(fileDialogFallback()));
    if (!m_chooser->isOpen())
        m_chooser->open(chooseTitle(), startFolder());
}

void ConversationImportModel::chooserFailed()
{
    m_failure = LuneL(u"无法打开所选文件，请重新选择。现有记录没有改动。"_s);
    Q_EMIT changed();
}

void ConversationImportModel::fileChosen(const QUrl& url)
{
    if (url.isEmpty())
        return;
    // Only files on this computer can be read.
    if (!url.isLocalFile()) {
        chooserFailed();
        return;
    }
    const ConversationImportFormat format = formatAt(m_format);
    if (format == ConversationImportFormat::portableJSON)
        readImport(url.toLocalFile());
    else if (m_store)
        // The followed file is kept by its URL, as the chooser named it.
        m_store->conversationImport().selectConversationFile(url.toString(QUrl::FullyEncoded), format);
}

void ConversationImportModel::readImport(const QString& path)
{
    const quint64 generation = ++m_generation;
    const ConversationImportFormat format = formatAt(m_format);
    m_parsing = true;
    Q_EMIT changed();
    using Outcome = std::variant<ImportedConversationBatch, QString>;
    runDetached<Outcome>(
        this,
        [path, format]() -> Outcome {
            auto bytes = ConversationImportFile::read(path);
            if (const auto* failure = std::get_if<ConversationImportFile::Failure>(&bytes))
                return failureText(*failure);
            try {
                return ConversationImporter::decode(std::get<QByteArray>(bytes), format);
            } catch (const ConversationImportError& error) {
                return error.message() + LuneL(u" 现有记录没有改动。"_s);
            }
        },
        [this, generation, path](DetachedResult<Outcome> result) {
            if (generation != m_generation)
                return;
            m_parsing = false;
            if (!result.value)
                m_failure = failureText(ConversationImportFile::Failure::unreadable);
            else if (const auto* text = std::get_if<QString>(&*result.value))
                m_failure = *text;
            else {
                m_batch = std::get<ImportedConversationBatch>(*result.value);
                m_filename = QFileInfo(path).fileName();
                m_saveError.clear();
            }
            Q_EMIT changed();
        });
}

void ConversationImportModel::confirm()
{
    if (!m_batch || !m_store)
        return;
    const std::optional<QString> error = m_store->conversationImport().importConversations(*m_batch);
    if (error) {
        m_saveError = LuneLocalization::shared().display(*error);
        Q_EMIT changed();
        return;
    }
    m_batch.reset();
    m_saveError.clear();
    Q_EMIT changed();
    Q_EMIT dismissRequested();
}

void ConversationImportModel::cancelReview()
{
    m_batch.reset();
    m_saveError.clear();
    Q_EMIT changed();
}

void ConversationImportModel::dismissFailure()
{
    m_failure.clear();
    Q_EMIT changed();
}

void ConversationImportModel::leave()
{
    ++m_generation;
    m_parsing = false;
    if (m_entered && m_store)
        m_store->conversationImport().leaveConnections();
    m_entered = false;
}

} // namespace ferrolune
