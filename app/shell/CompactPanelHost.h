#pragma once

#include "app/shell/CompactPanelGeometry.h"
#include "app/shell/CompactPanelInterface.h"
#include "app/shell/LuneCompactInteraction.h"
#include "app/shell/LuneCompactPresentation.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QTimer>
#include <QVariantAnimation>
#include <functional>
#include <memory>
#include <optional>

class QScreen;

namespace ferrolune {

class CompactPanelModel;
class FerrolunePanel;
class LuneAppSettingsInterface;
class PanelStore;

// The top panel's host: creates its window, chooses the screen, places the window for each phase
// and the height the content reports, runs the phase transitions and feeds hover samples to the
// state machine. Main thread only.
class CompactPanelHost final : public QObject, public CompactPanelInterface
{
    Q_OBJECT

public:
    struct Hooks
    {
        std::function<bool()> businessStarted;
        // The store as the panel reads it; asked once, after the business has started.
        std::function<std::unique_ptr<PanelStore>()> makeStore;
        std::function<void()> presentWorkbench;
        // The phase left or entered the expanded state: the hover monitor starts or stops.
        std::function<void()> hoverMonitoringChanged;
        std::function<void()> requestHoverSample;
        // Seconds of the monotonic clock.
        std::function<double()> uptime;
        // The desktop asks for reduced motion; none reads as no.
        std::function<bool()> reduceMotion;
        // A compositor draws what the panel leaves clear; none reads as yes.
        std::function<bool()> compositing;
    };

    CompactPanelHost(LuneAppSettingsInterface& settings, Hooks hooks, QObject* parent = nullptr);
    ~CompactPanelHost() override;
    Q_DISABLE_COPY_MOVE(CompactPanelHost)

    Phase phase() const override;
    bool windowExists() const override { return m_panel != nullptr; }
    void collapsePreviewSuppressingHover() override;
    void resetInteractionSuppressingHover() override;
    void positionAndOrderFront() override;
    void orderOut() override;
    void collapse() override;
    void toggleExpansion() override;
    void setTitle(const QString& title) override;
    void screenConfigurationChanged() override;
    void applyAppearance() override {}
    void accessibilityAppearanceChanged() override;
    bool checkTopHover() override;
    void cancelLayoutWork() override;

    void performCompactToggle();
    void transitionCompact(LuneCompactPhase target, bool fromHover, bool suppressHover);
    void updateCompactHeight(LuneCompactMeasurement measurement);

    const LuneCompactPresentation& presentation() const { return m_presentation; }
    const LuneCompactInteraction& interaction() const { return m_interaction; }
    FerrolunePanel* panel() const { return m_panel.get(); }
    // Where the window was last placed (the end of a running transition); none before that.
    std::optional<QRect> placedFrame() const { return m_lastTarget; }
    // A height the content reported, or a transition, still to be applied to the window.
    bool placing() const
    {
        return m_layoutWork.isActive() || m_frameAnimation.state() == QAbstractAnimation::Running;
    }
    // The content's model; none before the window exists.
    CompactPanelModel* model() const { return m_model.get(); }

    // Manufacturer|model|serial when the screen reports them, else its name.
    static QString luneDisplayID(const QScreen& screen);

private:
    bool businessStarted() const;
    // False, after presenting the workbench instead, when the panel is switched off.
    bool panelAvailable();
    void ensureCompactPanel();
    void bindContent();
    QScreen* screenForPanel(bool preferPointer) const;
    void positionCompactPanel(bool animated);
    void applyMeasurement();
    void refreshAfterTransition();
    bool systemReducesMotion() const;
    bool motion() const;
    void setFrame(const QRect& frame);
    void mask();
    // The dock's bar in the window as it stands; empty unless the panel is opened.
    QRectF dockBar() const;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void setPointerOnDock(bool on);
    void setHeldHeight(int height);

    LuneAppSettingsInterface& m_settings;
    Hooks m_hooks;
    // The panel's model outlives its window, whose content reads it.
    std::unique_ptr<CompactPanelModel> m_model;
    std::unique_ptr<FerrolunePanel> m_panel;
    std::unique_ptr<PanelStore> m_panelStore;
    LuneCompactPresentation m_presentation;
    LuneCompactInteraction m_interaction;
    double m_transitionDuration = 0.3;
    std::optional<LuneCompactMeasurement> m_pendingMeasurement;
    QTimer m_layoutWork;
    int m_layoutRevision = 0;
    QTimer m_refreshWork;
    int m_refreshRevision = 0;
    LuneCompactPhase m_refreshPhase = LuneCompactPhase::Resident;
    std::optional<QRect> m_lastTarget;
    bool m_lastMotionEnabled = false;
    std::optional<QRect> m_previewHitFrame;
    std::optional<QRect> m_suppressedHoverFrame;
    double m_cameraWidth = CompactPanelGeometry::defaultCameraWidth;
    CompactPanelGeometry::Heights m_preferred;
    double m_topInset = CompactPanelGeometry::minimumTopInset;
    std::optional<QString> m_panelScreenName;
    QVariantAnimation m_frameAnimation;
    // While the pointer rests on the dock's bar the opened window keeps its height (held), so
    // that a page change does not move the bar from under it.
    bool m_pointerOnDock = false;
    int m_heldHeight = 0;
};

} // namespace ferrolune
