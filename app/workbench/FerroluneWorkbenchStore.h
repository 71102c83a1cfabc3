#pragma once

#include "app/workbench/WorkbenchPart.h"
#include "app/workbench/WorkbenchStore.h"
#include "app/workbench/WorkbenchTurn.h"

#include <functional>
#include <memory>
#include <vector>

namespace ferrolune {

class FerroluneStore;
class LuneAppSettings;

// The workbench's view of the application's store and settings. Each page's part (WorkbenchParts)
// builds its page state and serves its intents. Every change the store's turn hears of marks the
// whole state stale; it is built once when the store's publish turn comes (or at once when
// read, or after an intent) and published only when it differs from the last one.
class FerroluneWorkbenchStore final : public WorkbenchStore, private WorkbenchTurn
{
    Q_OBJECT

public:
    // Both outlive this object.
    FerroluneWorkbenchStore(FerroluneStore& store, LuneAppSettings& settings, QObject* parent = nullptr);
    ~FerroluneWorkbenchStore() override;

    // Where a session's pop-out window is opened; nothing happens without one.
    void setPopoutOpener(std::function<void(const AgentSession&)> opener)
    {
        m_popoutOpener = std::move(opener);
    }

    const WorkbenchState& state() const override;
    // How often the state was built; the benchmark counts them per change.
    std::uint64_t builds() const { return m_builds; }
    Instant now() const override;

private:
    WorkbenchState build() const;
    void markStale() override;
    // Builds the state when stale and keeps it when it differs from the last one.
    void rebuild() const;
    void publish() override;

    FerroluneStore& m_store;
    LuneAppSettings& m_settings;
    std::function<void(const AgentSession&)> m_popoutOpener;
    mutable WorkbenchState m_state;
    mutable bool m_stale = false;
    mutable bool m_unannounced = false;
    mutable std::uint64_t m_builds = 0;
    // Last, so the parts go first.
    std::vector<std::unique_ptr<WorkbenchPart>> m_parts;
};

} // namespace ferrolune
