#pragma once

#include "app/tools/LuneQuickActionsService.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQmlIntegration>
#include <optional>

namespace ferrolune {

// The quick commands page over its service: the live or the deleted records with their latest
// run, and the editor sheet's working copy. Changes go through the service only.
class LuneQuickActionsPage final : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the workbench")
    Q_PROPERTY(bool showingDeleted READ showingDeleted WRITE setShowingDeleted NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY stateChanged)
    Q_PROPERTY(bool editorOpen READ editorOpen NOTIFY editorChanged)
    Q_PROPERTY(QString editorName READ editorName WRITE setEditorName NOTIFY editorChanged)
    Q_PROPERTY(QString editorDirectory READ editorDirectory WRITE setEditorDirectory NOTIFY editorChanged)
    Q_PROPERTY(QString editorCommand READ editorCommand WRITE setEditorCommand NOTIFY editorChanged)

public:
    enum Role
    {
        NameRole = Qt::UserRole + 1,
        DirectoryRole,
        CommandRole,
        DeletedRole,
        RunningRole,
        HasRunRole,     // the record ran at least once since start
        StatusTextRole, // "运行中", "正在停止…", "已结束 · 退出码 0"
        OutputTextRole, // the output, or "暂无输出"
        TruncatedRole,
        FailedRole, // ended on its own with a status other than 0
    };

    explicit LuneQuickActionsPage(LuneQuickActionsService& service, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The status line of a run.
    static QString statusText(bool running, bool wasStopped, std::optional<int> exitCode);
    // Whether a run failed: it ended on its own with a status other than 0. A stop's 143 is no
    // failure.
    static bool failed(bool running, bool wasStopped, std::optional<int> exitCode);

    bool showingDeleted() const { return m_showingDeleted; }
    void setShowingDeleted(bool showing);
    QString errorText() const;
    QString emptyText() const;
    bool editorOpen() const { return m_editing.has_value(); }
    QString editorName() const { return m_editing ? m_editing->name : QString(); }
    QString editorDirectory() const { return m_editing ? m_editing->directory : QString(); }
    QString editorCommand() const { return m_editing ? m_editing->command : QString(); }
    void setEditorName(const QString& text);
    void setEditorDirectory(const QString& text);
    void setEditorCommand(const QString& text);

    Q_INVOKABLE void add();
    Q_INVOKABLE void edit(int row);
    Q_INVOKABLE void remove(int row);
    Q_INVOKABLE void restore(int row);
    Q_INVOKABLE void run(int row);
    Q_INVOKABLE void stop(int row);
    Q_INVOKABLE void reload();
    Q_INVOKABLE void saveEditor();
    Q_INVOKABLE void cancelEditor();

Q_SIGNALS:
    void stateChanged();
    void editorChanged();

private:
    void refresh();
    const LuneQuickAction* listed(int row) const;
    void editField(QString LuneQuickAction::*field, const QString& text);

    // The service goes first at shut-down; rows and texts then read as empty.
    QPointer<LuneQuickActionsService> m_service;
    QList<LuneQuickAction> m_listed;
    bool m_showingDeleted = false;
    std::optional<LuneQuickAction> m_editing;
};

} // namespace ferrolune
