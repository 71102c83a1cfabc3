#pragma once

#include "app/design/LuneSettingsPage.h"
#include "app/store/LuneFeature.h"
#include "app/workbench/WorkbenchPageIntents.h"
#include "app/workbench/WorkbenchState.h"
#include "app/workbench/WorkbenchTurn.h"
#include "core/model/AgentProvider.h"
#include "core/model/AgentSession.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace ferrolune {

class FerroluneStore;
class LuneAppSettings;

// One page's piece of the workbench adapter: it builds the page's state and serves the page's
// intents (its class derives from them). It follows nothing itself: every change the store
// announces leaves the whole state stale (FerroluneWorkbenchStore). The parts are listed in
// WorkbenchParts.
class WorkbenchPart : public WorkbenchPageIntents
{
public:
    // What every part reads and where it reports. All of it outlives the part.
    struct Inputs
    {
        FerroluneStore& store;
        LuneAppSettings& settings;
        WorkbenchTurn& turn;
        // The receiver of the part's connections to its inputs.
        QObject& context;
        // Where a session's pop-out window is opened; nothing happens while it is empty.
        const std::function<void(const AgentSession&)>& popoutOpener;
    };

    explicit WorkbenchPart(const Inputs& inputs) : m_inputs(inputs) {}

    // Fills the page's part of `state`; the parts before it in the table have filled theirs.
    virtual void build(WorkbenchState& state) const = 0;

protected:
    using Publishing = WorkbenchTurn::Publishing;

    FerroluneStore& store() const { return m_inputs.store; }
    LuneAppSettings& settings() const { return m_inputs.settings; }
    WorkbenchTurn& turn() const { return m_inputs.turn; }
    // Intents that more than one page asks for, done here once; each publishes.
    void showConnectionsPage() const;
    void openSessionWithID(const QString& sessionID) const;
    void openRecordWithID(const QString& recordID) const;
    void openSourceOf(const AgentSession& session) const;
    void openPopoutOf(const AgentSession& session) const;
    void routeToFeature(std::optional<LuneFeature> feature) const;
    void showSettingsSheet(bool show) const;
    void goToSettings(LuneSettingsPage destination) const;
    // The opener's refusal, to show beside the control that asked; nothing once it took it.
    QCoro::Task<std::optional<QString>> openAddress(const QUrl& url) const;
    void copyToClipboard(const QString& text) const;
    void connectAgent(const AgentProvider& provider) const;
    QCoro::Task<std::optional<QString>> openAgent(const AgentProvider& provider) const;

private:
    Inputs m_inputs;
};

} // namespace ferrolune
