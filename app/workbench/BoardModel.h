#pragma once

#include "app/workbench/BoardRows.h"
#include "app/workbench/SessionWatch.h"
#include "app/workbench/WorkbenchStore.h"

#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// The board page: four columns computed at one instant per redraw, redrawn every 30 s and on
// every change of its part of the store's state, and the inspection sheet of one session while
// the sessions page is off.
class BoardModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ferrolune::WorkbenchStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(QList<ferrolune::BoardColumn> columns READ columns NOTIFY columnsChanged)
    Q_PROPERTY(bool inspecting READ inspecting NOTIFY inspectionChanged)
    Q_PROPERTY(ferrolune::BoardInspection inspection READ inspection NOTIFY inspectionChanged)

public:
    static constexpr int refreshInterval = 30'000;

    explicit BoardModel(QObject* parent = nullptr);
    ~BoardModel() override;
    Q_DISABLE_COPY_MOVE(BoardModel)

    WorkbenchStore* store() const { return m_store; }
    void setStore(WorkbenchStore* store);
    QList<BoardColumn> columns() const { return m_columns; }
    bool inspecting() const { return m_inspected.has_value(); }
    BoardInspection inspection() const;

    // The column rule over the store at `at`.
    QList<AgentSession> visibleSessions(const QString& key, Instant at) const;

    // A card's action: the session in the workspace, or the sheet while the sessions page is off.
    Q_INVOKABLE void activate(const QString& sessionID);
    Q_INVOKABLE void closeInspection();
    Q_INVOKABLE void openSource();
    Q_INVOKABLE void openPopout();
    // Recomputes every column at the store's current instant and starts the period again.
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void storeChanged();
    void columnsChanged();
    void inspectionChanged();

private:
    // The part of the store's state the columns show.
    struct Part
    {
        QList<AgentSession> sessions;
        QHash<QString, LiveTaskDetail> liveTasks;
        qint64 sessionLimit = 0;
        double finishedRetention = 0;
        std::set<LuneFeature> enabledFeatures;

        friend bool operator==(const Part&, const Part&) = default;
    };
    static Part shownPart(const WorkbenchState& state);
    void storeDidChange();
    void inspect(const std::optional<QString>& sessionID);
    std::optional<AgentSession> inspectedSession() const;

    QPointer<WorkbenchStore> m_store;
    Part m_shown;
    // The inspected session's facts; it is watched while the sheet is open.
    WorkbenchSessionFacts m_facts;
    SessionWatch m_watch;
    QList<BoardColumn> m_columns;
    std::optional<QString> m_inspected;
    QTimer m_timer;
};

} // namespace ferrolune
