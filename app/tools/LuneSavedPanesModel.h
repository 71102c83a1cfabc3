#pragma once

#include "core/tools/LuneSavedPane.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQmlIntegration>

namespace ferrolune {

// A pane as a workspace row and the preview list it: its directory and command.
struct LuneSavedPaneRow
{
    Q_GADGET
    QML_VALUE_TYPE(luneSavedPaneRow)
    Q_PROPERTY(QString directory MEMBER directory)
    Q_PROPERTY(QString command MEMBER command)

public:
    QString directory;
    QString command;
};

// The panes of the workspace being edited, one row each. An edit of a directory or command
// changes that row in place, so the fields bound to it keep the keyboard while the user types.
class LuneSavedPanesModel final : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the terminal workspaces page")
    Q_DISABLE_COPY_MOVE(LuneSavedPanesModel)

public:
    enum Role
    {
        DirectoryRole = Qt::UserRole + 1,
        CommandRole,
    };

    explicit LuneSavedPanesModel(QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<LuneSavedPane>& panes() const { return m_panes; }
    void reset(QList<LuneSavedPane> panes);
    void append(LuneSavedPane pane);
    void removeId(const QUuid& id);
    void setDirectory(int row, const QString& directory);
    void setCommand(int row, const QString& command);

private:
    void setField(int row, QString LuneSavedPane::*field, const QString& value, int role);

    QList<LuneSavedPane> m_panes;
};

} // namespace ferrolune
