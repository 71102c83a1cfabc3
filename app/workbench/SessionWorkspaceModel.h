#pragma once

#include "app/workbench/SessionRow.h"
#include "app/workbench/WorkbenchStore.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// The sessions page: the first `sessionLimit` matching sessions as rows, the count line, the
// empty state and which row is expanded. Rows are re-derived every 5 s and on every store
// change; a row whose content did not change is not announced.
class SessionWorkspaceModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ferrolune::WorkbenchStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY pageChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY pageChanged)
    Q_PROPERTY(bool showsCodexLimit READ showsCodexLimit NOTIFY pageChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY pageChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY pageChanged)
    Q_PROPERTY(QString emptyDetail READ emptyDetail NOTIFY pageChanged)
    Q_PROPERTY(bool showsConnectButton READ showsConnectButton NOTIFY pageChanged)
    Q_PROPERTY(int animationDuration READ animationDuration NOTIFY pageChanged)
    Q_PROPERTY(QStringList filterValues MEMBER filterValues CONSTANT)
    Q_PROPERTY(QString filter READ filter NOTIFY pageChanged)
    // What the search field holds.
    Q_PROPERTY(QString search READ search NOTIFY pageChanged)

public:
    enum Role
    {
        SessionIdRole = Qt::UserRole + 1, // the row's key
        TitleRole,
        ProviderIdRole,
        ProviderNameRole,
        MarkerRole, // "示例", "已导入" or empty
        PhaseRole,  // raw phase name, for the badge's colour
        PhaseLabelRole,
        AttentionRole, // empty when nothing is needed
        ProjectRole,   // the project beside the title, empty when the title names it
        TimeTextRole,  // the last live activity, else the last update; empty before 1970
        TimeTooltipRole,
        SelectedRole,
        ExpandedRole,
        HeadTooltipRole,
        AccessibleNameRole,
        AccessibleValueRole
    };
    Q_ENUM(Role)

    static constexpr int refreshInterval = 5000;
    static constexpr int animationMilliseconds = 160;
    // The filter values as the store keeps them, each its own label's catalogue key.
    static const QStringList filterValues;

    explicit SessionWorkspaceModel(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(SessionWorkspaceModel)

    WorkbenchStore* store() const { return m_store; }
    void setStore(WorkbenchStore* store);
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduce);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<SessionRow>& rows() const { return m_rows; }
    const std::optional<QString>& expandedSessionID() const { return m_expanded; }
    QString countText() const;
    bool showsCodexLimit() const;
    bool isEmpty() const { return m_matching == 0; }
    QString emptyTitle() const;
    QString emptyDetail() const;
    bool showsConnectButton() const;
    int animationDuration() const;
    QString filter() const;
    QString search() const;

    // Selects the session, then expands it or, when it was the expanded one, collapses it.
    Q_INVOKABLE void toggle(const QString& sessionID);
    Q_INVOKABLE void setSearch(const QString& search);
    Q_INVOKABLE void clearSearch();
    // One of filterValues; anything else is ignored.
    Q_INVOKABLE void selectFilter(const QString& value);
    Q_INVOKABLE void connectAgents();
    // Asks the view to bring the selected row into view, when it is listed.
    Q_INVOKABLE void revealSelection();
    // The page appeared: the list keeps its top (and the count line) unless a view asked to
    // show a session this run; a selection restored at start is kept without scrolling.
    Q_INVOKABLE void pageShown();
    // Re-derives every row at the store's current instant.
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void storeChanged();
    void pageChanged();
    void revealRequested(int row);

private:
    // The part of the store's state the list shows.
    struct Part
    {
        WorkbenchSessionsState sessions;
        qint64 sessionLimit = 0;
        bool animations = false;
        QString clock;

        friend bool operator==(const Part&, const Part&) = default;
    };
    static Part shownPart(const WorkbenchState& state);
    void storeDidChange(const Part& shown);
    SessionRow makeRow(const AgentSession& session, Instant now) const;

    QPointer<WorkbenchStore> m_store;
    Part m_shown;
    QList<SessionRow> m_rows;
    qsizetype m_matching = 0;
    std::optional<QString> m_expanded;
    bool m_reduceMotion = false;
    QTimer m_timer;
};

} // namespace ferrolune
