/*
 * Presents the service's saved commands as a flat list model, filtered to either the live or the
 * deleted ones, and holds the copy being edited. Row actions look up the record and hand it to the
 * service; its changed signal leads back to refresh, which rebuilds the filtered list and notifies
 * the views. Run state is not cached: data asks the service for the run each time a role is read.
 * Edits stay in the working copy until the service accepts a save.
 */
#include "app/tools/LuneQuickActionsPage.h"

#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"

#include <QDir>

namespace ferrolune {

using namespace Qt::StringLiterals;

LuneQuickActionsPage::LuneQuickActionsPage(LuneQuickActionsService& service, QObject* parent)
    : QAbstractListModel(parent), m_service(&service)
{
    connect(m_service, &LuneQuickActionsService::changed, this, &LuneQuickActionsPage::refresh);
    // The status, empty and error texts are localized when read, so a language change has to make
    // the views read them again.
    connect(&LuneLocalization::shared(), &LuneLocalization::revisionChanged, this,
            &LuneQuickActionsPage::refresh);
    refresh();
}

int LuneQuickActionsPage::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row, and rows have no children in a flat list.
    return parent.isValid() ? 0 : static_cast<int>(m_listed.size());
}

QString LuneQuickActionsPage::statusText(bool running, bool wasStopped, std::optional<int> exitCode)
{
    if (running)
        return wasStopped ? LuneL(u"正在停止…"_s) : LuneL(u"运行中"_s);
    // A stop takes precedence over the exit code: a stopped run with code 143 reads "已停止 · 退出码
    // 143", while one that ended by itself with 1 reads "失败 · 退出码 1".
    const QString ending = wasStopped                              ? LuneL(u"已停止"_s)
                           : failed(running, wasStopped, exitCode) ? LuneL(u"失败"_s)
                                                                   : LuneL(u"已结束"_s);
    const QString code = exitCode ? QString::number(*exitCode) : LuneL(u"未知"_s);
    return LuneL(u"{0} · 退出码 {1}"_s, ending, code);
}

bool LuneQuickActionsPage::failed(bool running, bool wasStopped, std::optional<int> exitCode)
{
    // An ended run without a known exit code does not count as failed; its status line reads "已结束
    // · 退出码 未知".
    return !running && !wasStopped && exitCode && *exitCode != 0;
}

QVariant LuneQuickActionsPage::data(const QModelIndex& index, int role) const
{
    const LuneQuickAction* action = listed(index.row());
    if (!action || index.parent().isValid() || !m_service)
        return {};
    // The process belongs to the service and is replaced by the next run of the same command, so
    // the pointer is not kept beyond this call. It is null for a command that has not run.
    const LuneCommandProcess* process = m_service->runOf(action->id);
    switch (role) {
    case NameRole:
        return action->name;
    case DirectoryRole:
        return action->directory;
    case CommandRole:
        return action->command;
    case DeletedRole:
        return action->deletedAt.has_value();
    case RunningRole:
        return process && process->running();
    case HasRunRole:
        return process != nullptr;
    case StatusTextRole:
        return process ? statusText(process->running(), process->wasStopped(), process->exitCode())
                       : QString();
    case OutputTextRole: {
        if (!process)
            return QString();
        const QString output = process->output();
        return output.isEmpty() ? LuneL(u"暂无输出"_s) : output;
    }
    case TruncatedRole:
        return process && process->outputTruncated();
    case FailedRole:
        return process && failed(process->running(), process->wasStopped(), process->exitCode());
    default:
        return {};
    }
}

QHash<int, QByteArray> LuneQuickActionsPage::roleNames() const
{
    return {{NameRole, "name"},
            {DirectoryRole, "directory"},
            {CommandRole, "command"},
            {DeletedRole, "deleted"},
            {RunningRole, "running"},
            {HasRunRole, "hasRun"},
            {StatusTextRole, "statusText"},
            {OutputTextRole, "outputText"},
            {TruncatedRole, "truncated"},
            {FailedRole, "failed"}};
}

void LuneQuickActionsPage::refresh()
{
    QList<LuneQuickAction> listed;
    for (const LuneQuickAction& action : m_service ? m_service->actions() : QList<LuneQuickAction>()) {
        // Both sides are booleans: with m_showingDeleted false, records without a deletion time
        // pass; with true, those that have one.
        if (action.deletedAt.has_value() == m_showingDeleted)
            listed.append(action);
    }
    // The ids are compared in order, so a moved record resets the model just as an added or
    // removed one does.
    const auto ids = [](const QList<LuneQuickAction>& actions) {
        QList<QUuid> result;
        for (const LuneQuickAction& action : actions)
            result.append(action.id);
        return result;
    };
    // Polling redraws ten times a second: rows stay, only their values change.
    if (ids(listed) == ids(m_listed)) {
        m_listed = std::move(listed);
        // An empty list has no last row: index(-1) would be invalid.
        if (!m_listed.isEmpty())
            Q_EMIT dataChanged(index(0), index(static_cast<int>(m_listed.size()) - 1));
    } else {
        // The reset has to begin before m_listed changes, since views may still ask about the old
        // rows until then.
        beginResetModel();
        m_listed = std::move(listed);
        endResetModel();
    }
    Q_EMIT stateChanged();
}

// The pointer leads into m_listed and lasts until the next refresh. Service calls can trigger one
// through changed before they return, so callers must not use the pointer after such a call.
const LuneQuickAction* LuneQuickActionsPage::listed(int row) const
{
    return row >= 0 && row < m_listed.size() ? &m_listed.at(row) : nullptr;
}

void LuneQuickActionsPage::setShowingDeleted(bool showing)
{
    if (showing == m_showingDeleted)
        return;
    m_showingDeleted = showing;
    // refresh emits stateChanged, which also covers the showingDeleted property.
    refresh();
}

QString LuneQuickActionsPage::errorText() const
{
    return m_service && m_service->error() ? LuneLocalization::shared().display(*m_service->error())
                                           : QString();
}

QString LuneQuickActionsPage::emptyText() const
{
    if (!m_listed.isEmpty())
        return {};
    return m_showingDeleted ? LuneL(u"没有已删除的命令"_s) : LuneL(u"还没有保存的命令"_s);
}

void LuneQuickActionsPage::editField(QString LuneQuickAction::*field, const QString& text)
{
    // Nothing happens while the editor is closed, and unchanged text sends no signal, so a bound
    // field that writes its own text back does not start a loop.
    if (!m_editing || (*m_editing).*field == text)
        return;
    (*m_editing).*field = text;
    Q_EMIT editorChanged();
}

void LuneQuickActionsPage::setEditorName(const QString& text)
{
    editField(&LuneQuickAction::name, text);
}

void LuneQuickActionsPage::setEditorDirectory(const QString& text)
{
    editField(&LuneQuickAction::directory, text);
}

void LuneQuickActionsPage::setEditorCommand(const QString& text)
{
    editField(&LuneQuickAction::command, text);
}

void LuneQuickActionsPage::add()
{
    // The new record gets its id now but is unknown to the service until saved, so cancelling
    // leaves nothing behind. The home directory is prefilled as the working directory.
    m_editing = LuneQuickAction{QUuid::createUuid(), {}, {}, QDir::homePath(), std::nullopt};
    Q_EMIT editorChanged();
}

void LuneQuickActionsPage::edit(int row)
{
    if (const LuneQuickAction* action = listed(row)) {
        // The copy keeps the record's id, so saving replaces that record instead of adding a
        // second one.
        m_editing = *action;
        Q_EMIT editorChanged();
    }
}

void LuneQuickActionsPage::remove(int row)
{
    // The service refuses this while the command runs, and the reason then appears in errorText.
    if (const LuneQuickAction* action = listed(row); action && m_service)
        m_service->archive(*action);
}

void LuneQuickActionsPage::restore(int row)
{
    if (const LuneQuickAction* action = listed(row); action && m_service)
        m_service->restore(*action);
}

void LuneQuickActionsPage::run(int row)
{
    if (const LuneQuickAction* action = listed(row); action && m_service)
        m_service->run(*action);
}

void LuneQuickActionsPage::stop(int row)
{
    if (const LuneQuickAction* action = listed(row); action && m_service)
        m_service->stop(action->id);
}

void LuneQuickActionsPage::reload()
{
    if (m_service)
        m_service->reload();
}

void LuneQuickActionsPage::saveEditor()
{
    // A refused save keeps the editor open with the typed text, and the service's message shows
    // through errorText.
    if (m_editing && m_service && m_service->save(*m_editing))
        cancelEditor();
}

void LuneQuickActionsPage::cancelEditor()
{
    m_editing.reset();
    Q_EMIT editorChanged();
}

} // namespace ferrolune
