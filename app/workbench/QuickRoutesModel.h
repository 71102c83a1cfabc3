#pragma once

#include "app/store/OpenRefusal.h"
#include "app/workbench/WorkbenchStore.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace ferrolune {

// The quick routes page: fixed places under the home folder where the agents keep their
// settings, each tested for existence at every redraw, opened with the desktop or copied.
class QuickRoutesModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ferrolune::WorkbenchStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY pageChanged)
    Q_PROPERTY(QString checkedText READ checkedText NOTIFY pageChanged)

public:
    enum Role
    {
        RelativePathRole = Qt::UserRole + 1, // the row's key
        ProviderIdRole,
        TitleRole,    // agent name, " · ", place name
        PathTextRole, // "~/" and the relative path
        ExistsRole,
        RefusalRole // why the row's place did not open, or empty
    };
    Q_ENUM(Role)

    struct Route
    {
        AgentProvider provider;
        QString name;
        QString relativePath;
    };

    explicit QuickRoutesModel(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(QuickRoutesModel)

    // The thirteen routes, names rendered in the interface language of now.
    static QList<Route> allRoutes();

    WorkbenchStore* store() const { return m_store; }
    void setStore(WorkbenchStore* store);
    const QString& query() const { return m_query; }
    void setQuery(const QString& query);
    QString checkedText() const;
    // For tests: how existence is asked for.
    void setExistenceTest(std::function<bool(const QString&)> exists);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString absolutePath(const QString& relativePath) const;

    // Repeats every existence test.
    Q_INVOKABLE void checkAgain();
    Q_INVOKABLE void open(const QString& relativePath);
    Q_INVOKABLE void copy(const QString& relativePath);
    // Rebuilds the list from the query and tests every listed place again.
    Q_INVOKABLE void redraw();

Q_SIGNALS:
    void storeChanged();
    void pageChanged();

private:
    struct Row
    {
        Route route;
        bool exists = false;
    };

    QPointer<WorkbenchStore> m_store;
    QList<Route> m_routes;
    QList<Row> m_rows;
    QString m_query;
    OpenRefusal m_refusal;
    Instant m_checkedAt = 0;
    std::function<bool(const QString&)> m_exists;
};

} // namespace ferrolune
