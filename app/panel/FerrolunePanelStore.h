#pragma once

#include "app/panel/PanelStore.h"

#include <cstdint>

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
    void showUsageTrend() override;
    void openSession(const QString& id) override;
    void refreshCodexWhenChanged(double changed, double idle) override;
    void openRecord(const QString& id) override;
    void openIdleProjects() override;
    void setContinuityFilter(const QString& filter) override;
    void setSelectedIdleProjectID(const QString& id) override;
    void showConnections() override;
    void showSettings() override;
    void recoverCodexRuntime() override;
    void openSourceAgent(const QString& id) override;
    void readDeepSeekHarnessBalance() override;
    void requestTurn() override;

    // How often state() built the panel's state.
    std::uint64_t builds() const { return m_builds; }

private:
    FerroluneStore& m_store;
    mutable std::uint64_t m_builds = 0;
    // Observation resumed since the last turn.
    bool m_woke = false;
};

} // namespace ferrolune
