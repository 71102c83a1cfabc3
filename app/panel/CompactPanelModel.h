#pragma once

#include "app/panel/AgentPanelOverviewListModel.h"
#include "app/panel/CompactPanelContent.h"
#include "app/panel/LuneCompactPhase.h"
#include "app/panel/PanelStore.h"
#include "app/panel/RenewalTimer.h"
#include "app/panel/ResidentStripModel.h"
#include "app/store/LuneAppSettingsInterface.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQmlIntegration>
#include <functional>
#include <optional>

namespace ferrolune {

// Not final: QML instantiates a subclass of it. The top panel's content model: one snapshot of the store per
// observation instant, renewed on every change and at the next instant time alone changes what is shown; the
// view state, the selections and heights derived from it, and the operations of the panel's views. The host
// window connects the four request signals. A turn of the store that leaves the panel's state as it was
// shows nothing new; settings reach it through the same turn.
class CompactPanelModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ferrolune::PanelStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(
        ferrolune::LuneAppSettingsInterface* settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(ferrolune::LuneCompactPhaseNamespace::LuneCompactPhase phase READ phase WRITE setPhase NOTIFY
                   presentationChanged)
    Q_PROPERTY(int revision READ revision WRITE setRevision NOTIFY presentationChanged)
    Q_PROPERTY(double cameraWidth READ cameraWidth WRITE setCameraWidth NOTIFY presentationChanged)
    Q_PROPERTY(double topInset READ topInset WRITE setTopInset NOTIFY presentationChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY animatedChanged)
    // Behaviors run only while this holds: animations on and reduce motion off.
    Q_PROPERTY(bool animated READ animated NOTIFY animatedChanged)
    // A compositor draws what the window leaves clear; without one the body holds the dock too,
    // so nothing of the window below shows between them.
    Q_PROPERTY(bool composited READ composited WRITE setComposited NOTIFY compositedChanged)
    Q_PROPERTY(double desiredHeight READ desiredHeight NOTIFY contentChanged)
    Q_PROPERTY(QString page READ page NOTIFY contentChanged)
    Q_PROPERTY(ferrolune::AgentPanelOverviewListModel* providerGrid READ providerGrid CONSTANT)
    Q_PROPERTY(ferrolune::ResidentStripModel* strip READ strip CONSTANT)

public:
    using Clock = std::function<Instant()>;

    explicit CompactPanelModel(QObject* parent = nullptr);
    ~CompactPanelModel() override;
    Q_DISABLE_COPY_MOVE(CompactPanelModel)

    PanelStore* store() const { return m_store; }
    void setStore(PanelStore* store);
    LuneAppSettingsInterface* settings() const { return m_settings; }
    void setSettings(LuneAppSettingsInterface* settings);
    LuneCompactPhase phase() const { return m_phase; }
    void setPhase(LuneCompactPhase phase);
    int revision() const { return m_revision; }
    void setRevision(int revision);
    double cameraWidth() const { return m_cameraWidth; }
    void setCameraWidth(double width);
    double topInset() const { return m_topInset; }
    void setTopInset(double inset);
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduce);
    bool animated() const;
    bool composited() const { return m_composited; }
    void setComposited(bool composited);
    double desiredHeight() const { return m_content.desiredHeight(); }
    QString page() const { return rawValue(m_content.page); }
    AgentPanelOverviewListModel* providerGrid() const { return m_grid; }
    ResidentStripModel* strip() const { return m_strip; }

    // For tests and the host: the clock observedAt is read from.
    void setClock(Clock clock);

    Instant observedAt() const { return m_observedAt; }
    Instant deadline() const { return m_deadline; }
    const CompactPanelContent& content() const { return m_content; }
    void setFocusedSessionID(std::optional<QString> id);
    void setPage(WorkbenchPage page);
    // The settings' value, or the defaults without settings.
    LuneUIConfiguration configuration() const;
    // Shows `page` of the panel with no task focused and no provider selected.
    void showPanelPage(WorkbenchPage page);
    void clearSelectedProvider();
    // Asks the host to bring up the workbench, once the store knows where it should open.
    void requestOpen();
    void requestCollapse();

    // The view appeared: renew, choose the entry when opened, report the height.
    Q_INVOKABLE void appear();
    // observedAt = now, and everything derived from it.
    Q_INVOKABLE void renew();
    Q_INVOKABLE void selectEntry();
    Q_INVOKABLE void dismissOneLevel();
    // A provider card was chosen: focus it and open the panel.
    Q_INVOKABLE void selectProvider(const QString& provider);
    // The strip was clicked.
    Q_INVOKABLE void toggle();
    // The views' natural heights, which the window's height follows: the opened panel's pages
    // and the preview's card.
    Q_INVOKABLE void measurePages(double height);
    Q_INVOKABLE void measureCard(double height);

Q_SIGNALS:
    void storeChanged();
    void settingsChanged();
    void presentationChanged();
    void animatedChanged();
    void compositedChanged();
    void contentChanged();
    void toggleRequested();
    void collapseRequested();
    void openRequested();
    // The height the window should have for this phase and presentation revision.
    void heightMeasured(ferrolune::LuneCompactPhaseNamespace::LuneCompactPhase phase, int revision,
                        double height);

private:
    // The store turned: renews only when what the panel shows differs.
    void followStore();
    void followSettings();
    // Applies `built` (the store's state at observedAt), or builds it.
    void evaluate(std::optional<PanelStoreState> built = std::nullopt);
    void react(const CompactPanelContent& before, bool settingsMayHaveChanged);
    void reportHeight();
    // Tells the views, unless what they show would be what they were last told.
    void publish();
    void schedule(Instant deadline);
    void measure(std::optional<double>& field, double height);
    // Sets one presentation value; a change renews the snapshot.
    template <typename T> bool changePresentation(T& field, T value);

    // What the views read: the content, the settings, and what time alone changes in them at
    // observedAt (a task's phase, an ended run's length, "3 minutes ago").
    struct Published
    {
        CompactPanelContent content;
        LuneUIConfiguration configuration;
        QList<SessionPhase> phases;
        QStringList clockTexts;

        friend bool operator==(const Published&, const Published&) = default;
    };
    Published published() const;

    QPointer<PanelStore> m_store;
    QPointer<LuneAppSettingsInterface> m_settings;
    LuneCompactPhase m_phase = LuneCompactPhase::Resident;
    int m_revision = 0;
    double m_cameraWidth = 180;
    double m_topInset = 0;
    bool m_reduceMotion = false;
    bool m_composited = true;
    bool m_animations = true;
    bool m_quotaInHeader = true;
    bool m_quotaRemaining = true;
    // The settings as last applied.
    LuneUIConfiguration m_configuration;
    Clock m_clock;
    Instant m_observedAt = 0;
    Instant m_deadline = 0;
    CompactPanelContent m_content;
    std::optional<Published> m_published;
    RenewalTimer m_renewal;
    AgentPanelOverviewListModel* m_grid;
    ResidentStripModel* m_strip;
    QMetaObject::Connection m_settingsConnection;
};

} // namespace ferrolune
