/*
 * Declares the list model that a QML view reads by role, along with page-wide properties that
 * mostly share one change signal. Its invokable methods act on a visible row or start an
 * operation. Scans and stops share one task and one generation number, so at most one of them can
 * still report to the page.
 */
#pragma once

#include "app/store/ClipboardInterface.h"
#include "app/store/OpenRefusal.h"
#include "app/store/UrlOpenerInterface.h"
#include "core/localization/LuneLocalizedMessage.h"
#include "core/model/TaskCancellation.h"
#include "core/servers/LocalServerEndpoint.h"
#include "core/servers/LocalServerMonitor.h"

#include <QAbstractListModel>
#include <QtQmlIntegration>
#include <memory>
#include <optional>

namespace ferrolune {

// The local services page: the listeners of the last scan narrowed by the search, the stop
// confirmation and the texts of the last failure and stop. Scans when shown and on request
// only; a result whose operation was replaced or whose page was hidden is dropped.
class LocalServersPage final : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the workbench")
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY stateChanged)
    Q_PROPERTY(bool emptyVisible READ emptyVisible NOTIFY stateChanged)
    Q_PROPERTY(bool confirmationVisible READ confirmationVisible NOTIFY stateChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)

public:
    enum Role
    {
        // Starts above Qt::UserRole to keep clear of Qt's own roles. A new role also needs a name
        // in roleNames() before QML can use it.
        TitleRole = Qt::UserRole + 1, // "node · 5173"
        DetailRole,                   // "127.0.0.1 · PID 42"
        CanStopRole,
        StopToolTipRole,
        AddressRole, // the local URL as text
        RefusalRole, // why its address did not open, or empty
    };

    // The clipboard and opener are kept as references and must outlive the page.
    LocalServersPage(ClipboardInterface& clipboard, UrlOpenerInterface& opener,
                     QString lsof = LocalServerMonitor::defaultLsof, QObject* parent = nullptr);
    ~LocalServersPage() override;
    Q_DISABLE_COPY_MOVE(LocalServersPage)

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool loading() const { return m_loading; }
    QString errorText() const;
    QString statusText() const;
    // Looks at the whole scan result, not the filtered rows: a search without matches leaves it
    // false, while a page that has not scanned yet reports true.
    bool emptyVisible() const { return m_endpoints.isEmpty() && !m_loading; }
    bool confirmationVisible() const { return m_selected.has_value(); }
    QString query() const { return m_query; }
    void setQuery(const QString& query);
    const QList<LocalServerEndpoint>& endpoints() const { return m_endpoints; }

    Q_INVOKABLE void shown();
    // Cancels a stop in progress as well as a scan; the rows already listed remain.
    Q_INVOKABLE void hidden();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void open(int row);
    Q_INVOKABLE void copyAddress(int row);
    // Opens the confirmation for a row that may be stopped. confirmStop() or cancelStop() then
    // ends it, and both do nothing when no question is open.
    Q_INVOKABLE void askStop(int row);
    Q_INVOKABLE void confirmStop();
    Q_INVOKABLE void cancelStop();
    // Goes ahead without a confirmation and without testing `canStop`.
    void requestStop(const LocalServerEndpoint& endpoint);

Q_SIGNALS:
    void stateChanged();
    void queryChanged();

private:
    quint64 begin();
    void applyList(QList<LocalServerEndpoint> endpoints);
    void applyFailure(const std::exception_ptr& failure);
    void rebuild();
    // Every visible row's texts changed.
    void rowsChanged();
    const LocalServerEndpoint* visible(int row) const;
    static QCoro::Task<void> runScan(QPointer<LocalServersPage> self, quint64 generation,
                                     std::shared_ptr<TaskCancellation> cancellation, QString lsof);
    static QCoro::Task<void> runStop(QPointer<LocalServersPage> self, LocalServerEndpoint endpoint,
                                     quint64 generation, std::shared_ptr<TaskCancellation> cancellation,
                                     QString lsof);
    bool current(quint64 generation, const std::shared_ptr<TaskCancellation>& cancellation) const;

    ClipboardInterface& m_clipboard;
    UrlOpenerInterface& m_opener;
    QString m_lsof;
    QList<LocalServerEndpoint> m_endpoints;
    // Positions in `m_endpoints`, not ports or ids; they mean nothing once that list is replaced,
    // until rebuild() runs.
    QList<qsizetype> m_visible;
    bool m_loading = false;
    std::optional<QString> m_error;
    // Kept as a message with its arguments, so statusText() can word it in whatever language is
    // current.
    std::optional<LuneLocalizedMessage> m_status;
    std::optional<LocalServerEndpoint> m_selected;
    QString m_query;
    quint64 m_generation = 0;
    // Shared with the running coroutine, which keeps the object alive after the page has let go of
    // it.
    std::shared_ptr<TaskCancellation> m_task;
    OpenRefusal m_refusal;
};

} // namespace ferrolune
