/*
 * Joins the settings page's intents to the building of its state.
 */
#pragma once

#include "app/workbench/SettingsIntents.h"
#include "app/workbench/WorkbenchPart.h"

namespace ferrolune {

// The settings window's part: data directory, reminder preferences, diagnostics.
class WorkbenchSettingsPagePart final : public WorkbenchPart, public SettingsIntents
{
public:
    using WorkbenchPart::WorkbenchPart;

    void build(WorkbenchState& state) const override;

    void runDiagnostics() override;
    void persistPreferences(const UserPreferences& preferences) override;
    QCoro::Task<std::optional<QString>> openUrl(const QUrl& url) override { return openAddress(url); }

private:
    // Kept between builds, because build() is const and only copies the last result. Empty until
    // runDiagnostics() first runs.
    QList<LocalAgentConnection> m_diagnostics;
    // Set after both connections were checked; unset means no check has run.
    std::optional<Instant> m_checkedAt;
};

} // namespace ferrolune
