#pragma once

#include "app/tools/LuneSavedPanesModel.h"
#include "app/tools/LuneSavedViewsService.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQmlIntegration>
#include <optional>

namespace ferrolune {

// The terminal workspaces page over its service: the live or the deleted workspaces, the
// editor sheet's working copy of one to six panes and the preview shown before opening.
class LuneSavedViewsPage final : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the workbench")
    Q_PROPERTY(bool showingDeleted READ showingDeleted WRITE setShowingDeleted NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY stateChanged)
    // Said in place of the list while it is empty.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY stateChanged)
    Q_PROPERTY(bool canOpen READ canOpen NOTIFY stateChanged)
    Q_PROPERTY(bool terminalAvailable READ terminalAvailable NOTIFY stateChanged)
    Q_PROPERTY(bool editorOpen READ editorOpen NOTIFY editorChanged)
    Q_PROPERTY(QString editorName READ editorName WRITE setEditorName NOTIFY editorChanged)
    // The working copy's panes, in pane order.
    Q_PROPERTY(ferrolune::LuneSavedPanesModel* editorPanes READ editorPanes CONSTANT)
    Q_PROPERTY(bool canAddPane READ canAddPane NOTIFY editorChanged)
    Q_PROPERTY(bool canRemovePane READ canRemovePane NOTIFY editorChanged)
    Q_PROPERTY(bool previewOpen READ previewOpen NOTIFY previewChanged)
    Q_PROPERTY(QString previewTitle READ previewTitle NOTIFY previewChanged)
    // The no-command text stands in place of a blank command.
    Q_PROPERTY(QList<ferrolune::LuneSavedPaneRow> previewPanes READ previewPanes NOTIFY previewChanged)

public:
    enum Role
    {
        NameRole = Qt::UserRole + 1,
        DeletedRole,
        PanesRole, // QList<LuneSavedPaneRow>
    };

    explicit LuneSavedViewsPage(LuneSavedViewsService& service, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool showingDeleted() const { return m_showingDeleted; }
    void setShowingDeleted(bool showing);
    QString errorText() const;
    QString statusText() const;
    QString emptyText() const;
    // "预览并打开" is enabled: no opening runs and a terminal is found.
    bool canOpen() const;
    bool terminalAvailable() const;
    bool editorOpen() const { return m_editing.has_value(); }
    QString editorName() const { return m_editing ? m_editing->name : QString(); }
    void setEditorName(const QString& name);
    LuneSavedPanesModel* editorPanes() { return &m_editorPanes; }
    bool canAddPane() const;
    bool canRemovePane() const;
    bool previewOpen() const { return m_previewing.has_value(); }
    QString previewTitle() const;
    QList<LuneSavedPaneRow> previewPanes() const;

    Q_INVOKABLE void add();
    Q_INVOKABLE void edit(int row);
    Q_INVOKABLE void remove(int row);
    Q_INVOKABLE void restore(int row);
    Q_INVOKABLE void preview(int row);
    Q_INVOKABLE void confirmPreview();
    Q_INVOKABLE void cancelPreview();
    Q_INVOKABLE void reload();
    Q_INVOKABLE void setPaneDirectory(int pane, const QString& directory);
    Q_INVOKABLE void setPaneCommand(int pane, const QString& command);
    Q_INVOKABLE void addPane();
    Q_INVOKABLE void removePane(int pane);
    Q_INVOKABLE void saveEditor();
    Q_INVOKABLE void cancelEditor();

Q_SIGNALS:
    void stateChanged();
    void editorChanged();
    void previewChanged();

private:
    void refresh();
    const LuneSavedView* listed(int row) const;
    static LuneSavedPane homePane();

    // The service goes first at shut-down; rows and texts then read as empty.
    QPointer<LuneSavedViewsService> m_service;
    QList<LuneSavedView> m_listed;
    bool m_showingDeleted = false;
    // The working copy; its panes live in m_editorPanes while the editor is open.
    std::optional<LuneSavedView> m_editing;
    LuneSavedPanesModel m_editorPanes;
    std::optional<LuneSavedView> m_previewing;
};

} // namespace ferrolune
