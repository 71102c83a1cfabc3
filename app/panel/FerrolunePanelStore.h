#pragma once

#include "app/panel/PanelStore.h"

namespace ferrolune {

class FerroluneStore;

// The central store as the panel reads it.
class FerrolunePanelStore final : public PanelStore
{
    Q_OBJECT

public:
    explicit FerrolunePanelStore(FerroluneStore& store, QObject* parent = nullptr);

    PanelStoreState state(Instant at) const override;
    void showPage(WorkbenchPage page) override;
    void openSession(const QString& id) override;
    void refreshCodexWhenChanged(double changed, double idle) override;

private:
    FerroluneStore& m_store;
};

} // namespace ferrolune
