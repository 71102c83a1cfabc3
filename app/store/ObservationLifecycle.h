#pragma once

#include "app/store/AccountUsageControllerInterface.h"
#include "app/store/CodexUsageHistoryControllerInterface.h"
#include "app/store/DeepSeekHarnessServiceControllerInterface.h"
#include "app/store/LocalDirectoryControllerInterface.h"
#include "app/store/LuneAppSettingsInterface.h"
#include "app/store/ObservationState.h"
#include "app/store/OfficialHookControllerInterface.h"
#include "app/store/OncePerTurn.h"
#include "app/store/OpenCodeServerControllerInterface.h"
#include "app/store/StoreClock.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

namespace ferrolune {

class CodexConnection;
class CodexHistory;
class CodexLiveActivity;
class ConversationFiles;
class SessionSources;
class WorkBuddySource;

// The store's clock and switchboard: which controllers are active, the periodic observation
// loop, sleep and wake, and the orderly stop at quit.
class ObservationLifecycle final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(std::optional<QString> terminationError READ terminationError NOTIFY terminationErrorChanged)
    Q_PROPERTY(bool historyAccessEnabled READ historyAccessEnabled NOTIFY historyAccessEnabledChanged)
    Q_PROPERTY(bool observationSessionsEnabled READ observationSessionsEnabled NOTIFY
                   observationSessionsEnabledChanged)
    Q_PROPERTY(
        bool observationUsageEnabled READ observationUsageEnabled NOTIFY observationUsageEnabledChanged)
    Q_PROPERTY(bool observationSuspended READ observationSuspended NOTIFY observationSuspendedChanged)

public:
    // The pacing pairs of refreshCodexWhenChanged, in seconds.
    struct Pacing
    {
        double changed;
        double idle;
    };

    // The services and parts it calls; parts are only called after the store is built.
    struct Uses
    {
        // The decisions, held by the store so that every part can read them.
        ObservationState& state;
        SessionSources& sessions;
        CodexConnection& codex;
        CodexHistory& codexHistory;
        CodexLiveActivity& codexLive;
        WorkBuddySource& workBuddy;
        ConversationFiles& files;
        StoreClock& clock;
        LuneAppSettingsInterface* settings;
        AccountUsageControllerInterface& accountUsageController;
        CodexUsageHistoryControllerInterface& codexUsageHistoryController;
        LocalDirectoryControllerInterface& directoryController;
        OfficialHookControllerInterface& officialHookController;
        OpenCodeServerControllerInterface& openCodeServerController;
        DeepSeekHarnessServiceControllerInterface& deepSeekHarnessServiceController;
    };

    explicit ObservationLifecycle(Uses uses, QObject* parent = nullptr);
    ~ObservationLifecycle() override;
    Q_DISABLE_COPY_MOVE(ObservationLifecycle)

    const std::optional<QString>& terminationError() const { return m_terminationError; }
    // The decisions the parts read; the accessors below read the same.
    const ObservationState& state() const { return m_state; }
    bool historyAccessEnabled() const { return m_state.historyAccessEnabled; }
    bool observationSessionsEnabled() const { return m_state.sessionsEnabled; }
    bool observationUsageEnabled() const { return m_state.usageEnabled; }
    // Seconds, within 5…3600 once configured.
    double observationRefreshInterval() const { return m_state.refreshInterval; }
    bool observationSuspended() const { return m_state.suspended; }
    bool isTerminating() const { return m_state.terminating; }
    bool loopRunning() const { return m_loop != nullptr; }

    void configureObservation(bool sessionsEnabled, bool usageEnabled, double refreshInterval);
    void configureHistoryAccess(bool enabled);
    void handleSystemSleep();
    void handleSystemWake();
    // Final; a second call does nothing.
    void prepareForTermination();
    // True: the application may quit now and the store is prepared. False: keep running and
    // show terminationError or the Codex connection error.
    // A fired `cancellation` ends the wait with false.
    QCoro::Task<bool> prepareForTerminationAfterSaving(double timeout,
                                                       std::shared_ptr<TaskCancellation> cancellation = {});

    // Whether the dsh service is wanted with these feature flags now.
    bool harnessWanted(bool sessionsEnabled) const;
    bool tokenHistoryWanted(bool usageEnabled) const;
    // Turns the dsh service and the token history on or off after what they depend on changed
    // (the directory connections; the Codex connection and the settings).
    void reconfigureHarness();
    void reconfigureTokenHistory();
    // A merge or a view moved or settled the selection: once that returned, at the next
    // event-loop turn, the desktop client is told to follow the selected session first.
    void followSelection();

Q_SIGNALS:
    // Termination began: a toast still shown stops counting down.
    void terminationStarted();
    void terminationErrorChanged();
    void historyAccessEnabledChanged();
    void observationSessionsEnabledChanged();
    void observationUsageEnabledChanged();
    // Sleep suspended observation, or wake resumed it: what the views show of a connection
    // changes, and time moved on while the machine slept.
    void observationSuspendedChanged();

private:
    void setSuspended(bool suspended);
    void stopLifecycleObservation();
    void cancelLoop();
    void applyFeatureChange(bool sessionsEnabled, bool usageEnabled);
    static QCoro::Task<void> runLoop(QPointer<ObservationLifecycle> self, double period,
                                     std::shared_ptr<TaskCancellation> cancellation);
    void runLoopPass();

    Uses m_uses;
    std::optional<QString> m_terminationError;
    ObservationState& m_state;
    std::shared_ptr<TaskCancellation> m_loop;
    OncePerTurn m_selectionTurn;
};

} // namespace ferrolune
