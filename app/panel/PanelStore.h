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
    virtual void openSession(const QString& id) = 0;
    // Asked once the panel opened, with the seconds after which a changed or idle Codex store
    // is read again.
    virtual void refreshCodexWhenChanged(double changed, double idle) = 0;

Q_SIGNALS:
    // Any of the state changed.
    void changed();
};

} // namespace ferrolune
