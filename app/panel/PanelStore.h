#pragma once

#include "app/panel/PanelStoreState.h"

#include <QObject>

namespace ferrolune {

// The central store as the top panel sees it: one state read per observation instant and the
// operations the panel calls. Every write of the workbench page goes through showPage.
class PanelStore : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~PanelStore() override = default;
    Q_DISABLE_COPY_MOVE(PanelStore)

    [[nodiscard]] virtual PanelStoreState state(Instant at) const = 0;
    // Clears the utility page and the feature route, then sets the page.
    virtual void showPage(WorkbenchPage page) = 0;
    // Shows the usage page on its trend tab.
    virtual void showUsageTrend() = 0;
    virtual void openSession(const QString& id) = 0;
    // Asked once the panel opened, with the seconds after which a changed or idle Codex store
    // is read again.
    virtual void refreshCodexWhenChanged(double changed, double idle) = 0;
    // Selects a continuity record on its page; an unknown id changes nothing.
    virtual void openRecord(const QString& id) = 0;
    // The idle projects of the continuity page, the first selected.
    virtual void openIdleProjects() = 0;
    virtual void setContinuityFilter(const QString& filter) = 0;
    virtual void setSelectedIdleProjectID(const QString& id) = 0;
    // Clears the settings' feature route, then shows the connections page.
    virtual void showConnections() = 0;
    virtual void showSettings() = 0;
    virtual void recoverCodexRuntime() = 0;
    // Opens the source of the listed session `id`, as sourceActions describes it.
    virtual void openSourceAgent(const QString& id) = 0;
    virtual void readDeepSeekHarnessBalance() = 0;
    // Asks for `changed` when the store next turns, for a change the panel reads beside the
    // store (its settings): whatever else moved in that turn, the panel renews once.
    virtual void requestTurn() = 0;

Q_SIGNALS:
    // Any of the state may have changed.
    void changed();
    // The machine woke: time moved on while the panel's timers stood still.
    void woke();
};

} // namespace ferrolune
