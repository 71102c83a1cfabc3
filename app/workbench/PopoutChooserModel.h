#pragma once

#include "app/workbench/WorkbenchStore.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// The pop-out page's list: the sessions whose title and agent name match the search, at most
// the session limit of them, each opening its own window.
class PopoutChooserModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ferrolune::WorkbenchStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    // Only for a store without sessions; a search that matches nothing shows no placeholder.
    Q_PROPERTY(bool showsPlaceholder READ showsPlaceholder NOTIFY rowsChanged)

public:
    enum Role
    {
        SessionIdRole = Qt::UserRole + 1,
        TitleRole,
        ProviderRole, // the provider's raw value, for its mark
        MarkerRole,   // as the session list marks the session: "已导入", "示例" or empty
    };

    explicit PopoutChooserModel(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(PopoutChooserModel)

    // The list rule, on its own.
    static QList<AgentSession> listed(const QList<AgentSession>& sessions, const QString& search,
                                      qint64 limit);

    WorkbenchStore* store() const { return m_store; }
    void setStore(WorkbenchStore* store);
    const QString& search() const { return m_search; }
    void setSearch(const QString& search);
    bool showsPlaceholder() const { return m_storeEmpty; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void open(int row);

Q_SIGNALS:
    void storeChanged();
    void searchChanged();
    void rowsChanged();

private:
    void refresh();

    QPointer<WorkbenchStore> m_store;
    // What the rows were listed from.
    QList<AgentSession> m_sessions;
    qint64 m_sessionLimit = 0;
    QString m_search;
    QList<AgentSession> m_rows;
    bool m_storeEmpty = true;
};

} // namespace ferrolune
