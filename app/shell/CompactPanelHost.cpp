/*
 * Turns toggles, hover samples and heights reported by the content into phase changes and window
 * frames. transitionCompact() stores the new phase with a higher revision in m_presentation, whose
 * signal updates the model and the click mask. Heights come back through updateCompactHeight() and
 * applyMeasurement(), which drop those of another phase or revision, and reach
 * positionCompactPanel(), which sets or animates the frame. checkTopHover() leads from the pointer
 * through m_interaction into transitionCompact(). The window, store and model are made together by
 * ensureCompactPanel(), on first need.
 */
#include "app/shell/CompactPanelHost.h"

#include "app/panel/CompactPanelModel.h"
#include "app/panel/NotchContour.h"
#include "app/panel/PanelDock.h"
#include "app/panel/PanelStore.h"
#include "app/shell/FerrolunePanel.h"
#include "app/shell/ShellLogging.h"
#include "app/shell/X11Availability.h"
#include "app/store/LuneAppSettingsInterface.h"
#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainterPath>
#include <QQuickItem>
#include <QRegion>
#include <QScreen>
#include <cmath>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

CompactPanelInterface::Phase interfacePhase(LuneCompactPhase phase)
{
    switch (phase) {
    case LuneCompactPhase::Preview:
        return CompactPanelInterface::Phase::preview;
    case LuneCompactPhase::Expanded:
        return CompactPanelInterface::Phase::expanded;
    case LuneCompactPhase::Resident:
        break;
    }
    return CompactPanelInterface::Phase::resident;
}

// The dock hangs below the notch body while the panel is opened.
constexpr int dockAllowance = 56;
// The dock's bar as its view draws it below the body.
constexpr double dockGap = 8;
constexpr double dockBarHeight = 42;
constexpr double dockBarRadius = 14;

} // namespace

CompactPanelHost::CompactPanelHost(LuneAppSettingsInterface& settings, Hooks hooks, QObject* parent)
    : QObject(parent), m_settings(settings), m_hooks(std::move(hooks))
{
    m_layoutWork.setSingleShot(true);
    // With an interval of 0 the timer fires on the next pass of the event loop, so several heights
    // reported in one pass move the window once.
    m_layoutWork.setInterval(0);
    connect(&m_layoutWork, &QTimer::timeout, this, &CompactPanelHost::applyMeasurement);
    m_refreshWork.setSingleShot(true);
    connect(&m_refreshWork, &QTimer::timeout, this, &CompactPanelHost::refreshAfterTransition);
    m_frameAnimation.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_frameAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& frame) { setFrame(frame.toRect()); });
}

// Defined here, where the model, window and store are complete types, as their unique_ptrs need
// for deleting them.
CompactPanelHost::~CompactPanelHost() = default;

CompactPanelInterface::Phase CompactPanelHost::phase() const
{
    return interfacePhase(m_presentation.value().phase);
}

bool CompactPanelHost::businessStarted() const
{
    return m_hooks.businessStarted && m_hooks.businessStarted();
}

bool CompactPanelHost::systemReducesMotion() const
{
    return m_hooks.reduceMotion && m_hooks.reduceMotion();
}

bool CompactPanelHost::motion() const
{
    return m_settings.value().animations && !systemReducesMotion();
}

void CompactPanelHost::accessibilityAppearanceChanged()
{
    if (m_model)
        m_model->setReduceMotion(systemReducesMotion());
    // Without animation, so that a frame animation still running when motion gets reduced jumps to
    // its end.
    positionCompactPanel(false);
}

void CompactPanelHost::ensureCompactPanel()
{
    if (m_panel)
        return;
    m_panel = std::make_unique<FerrolunePanel>();
    m_panel->setTitle(LuneL(u"Ferrolune · 顶部面板"_s));
    // The guard makes a late Escape harmless once the host is gone. The key does not collapse the
    // panel itself: the signal goes to the model's dismissOneLevel(), connected in bindContent().
    m_panel->onEscape = [self = QPointer<CompactPanelHost>(this)] {
        if (self && self->m_presentation.value().phase == LuneCompactPhase::Expanded)
            Q_EMIT self->m_presentation.dismissRequested();
    };
    // Called without a check, as uptime is in checkTopHover(): these two hooks must be set, while
    // the others may be empty.
    m_panelStore = m_hooks.makeStore();
    m_model = std::make_unique<CompactPanelModel>();
    bindContent();
    // The model must be bound and handed over before setSource(), which creates the content with
    // these initial properties.
    m_panel->setInitialProperties({{u"model"_s, QVariant::fromValue(m_model.get())}});
    m_panel->setSource(QUrl(u"qrc:/qt/qml/Ferrolune/Panel/CompactPanelView.qml"_s));
    // The window is kept even without content; code that uses the root object has to expect null.
    if (!m_panel->rootObject())
        qCWarning(shellLog) << "The panel's content could not be made:" << m_panel->errors();
    m_panel->installEventFilter(this);
    // A new phase or geometry: the dock under the pointer is found again by its next move.
    connect(&m_presentation, &LuneCompactPresentation::valueChanged, this,
            [this] { m_pointerOnDock = false; });
    connect(&m_presentation, &LuneCompactPresentation::valueChanged, this, &CompactPanelHost::mask);
    // The dock's width follows its labels' language; the region that takes clicks follows it
    // while the panel stays open.
    connect(&LuneLocalization::shared(), &LuneLocalization::languageDidChange, this, &CompactPanelHost::mask);
}

// Runs once, before the content is loaded. Settings, store and presentation flow into the model;
// its requests and measured heights flow back to the host.
void CompactPanelHost::bindContent()
{
    m_model->setSettings(&m_settings);
    m_model->setReduceMotion(systemReducesMotion());
    m_model->setComposited(!m_hooks.compositing || m_hooks.compositing());
    m_model->setStore(m_panelStore.get());
    const auto present = [this] {
        const LuneCompactPresentationValue& value = m_presentation.value();
        m_model->setCameraWidth(value.cameraWidth);
        m_model->setTopInset(value.topInset);
        m_model->setPhase(value.phase);
        m_model->setRevision(value.revision);
    };
    // Called once by hand, as the signal only reports later changes and the content needs the
    // current values when it loads.
    present();
    connect(&m_presentation, &LuneCompactPresentation::valueChanged, m_model.get(), present);
    connect(&m_presentation, &LuneCompactPresentation::dismissRequested, m_model.get(),
            &CompactPanelModel::dismissOneLevel);
    const QPointer<CompactPanelHost> self(this);
    connect(m_model.get(), &CompactPanelModel::toggleRequested, this, &CompactPanelHost::toggleExpansion);
    connect(m_model.get(), &CompactPanelModel::collapseRequested, this, &CompactPanelHost::collapse);
    // The workbench is presented on a later pass of the event loop, after the content's handler
    // that asked for it has returned.
    connect(m_model.get(), &CompactPanelModel::openRequested, this, [self] {
        QTimer::singleShot(0, self, [self] {
            if (self && self->m_hooks.presentWorkbench)
                self->m_hooks.presentWorkbench();
        });
    });
    connect(m_model.get(), &CompactPanelModel::heightMeasured, this,
            [this](LuneCompactPhase measuredPhase, int revision, double height) {
                updateCompactHeight({measuredPhase, revision, height});
            });
}

QString CompactPanelHost::luneDisplayID(const QScreen& screen)
{
    const QStringList parts{screen.manufacturer(), screen.model(), screen.serialNumber()};
    // One known part is enough: a screen that reports only the model X27 becomes |X27|. Identical
    // screens without serial numbers share an ID, and screenForPanel() then takes the first.
    if (std::any_of(parts.begin(), parts.end(), [](const QString& part) { return !part.isEmpty(); }))
        return parts.join(u'|');
    return screen.name();
}

// Tries the display chosen in the settings, the panel's current screen, the one under the pointer,
// the primary one and then the first. With preferPointer the current screen is skipped, but a
// chosen display still wins. A chosen display that is not connected falls through to the rest; the
// result is null only without any screen.
QScreen* CompactPanelHost::screenForPanel(bool preferPointer) const
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QString displayID = m_settings.value().displayID;
    if (displayID != u"automatic"_s) {
        for (QScreen* screen : screens) {
            if (luneDisplayID(*screen) == displayID)
                return screen;
        }
    }
    if (!preferPointer && m_panelScreenName) {
        for (QScreen* screen : screens) {
            if (screen->name() == *m_panelScreenName)
                return screen;
        }
    }
    if (QScreen* underPointer = QGuiApplication::screenAt(QCursor::pos()))
        return underPointer;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        return primary;
    return screens.isEmpty() ? nullptr : screens.constFirst();
}

// Works out the frame for the current phase and brings the window there. It neither shows the
// window nor changes the phase, so callers do both themselves, and it can be called again at any
// time.
void CompactPanelHost::positionCompactPanel(bool animated)
{
    if (!m_panel)
        return;
    QScreen* screen = screenForPanel(false);
    if (!screen)
        return;
    // Remembered so that later calls keep the panel on this screen when the pointer moves to
    // another.
    m_panelScreenName = screen->name();
    // No housing and no safe area on Linux screens: the fallbacks always apply.
    m_topInset = CompactPanelGeometry::topInset(0);
    m_cameraWidth = CompactPanelGeometry::cameraWidth(screen->geometry().width(), std::nullopt, std::nullopt);
    LuneCompactPresentationValue value = m_presentation.value();
    // Heights measured for the old width or inset no longer apply: the pending one is dropped, and
    // the higher revision makes updateCompactHeight() refuse those still on their way.
    if (value.cameraWidth != m_cameraWidth || value.topInset != m_topInset) {
        m_layoutWork.stop();
        m_pendingMeasurement.reset();
        value.revision += 1;
        value.cameraWidth = m_cameraWidth;
        value.topInset = m_topInset;
        m_presentation.setValue(value);
    }
    const QRect frame = CompactPanelGeometry::frame(value.phase, screen->geometry(), m_cameraWidth,
                                                    m_topInset, m_settings.value(), m_preferred)
                            .toAlignedRect();
    // Kept after the preview closes, since checkTopHover() still counts this area while the
    // preview shrinks.
    if (value.phase == LuneCompactPhase::Preview)
        m_previewHitFrame = frame;
    // The new height waits while the pointer is on the dock. m_lastTarget stays as it is and the
    // content is told the height to keep; setPointerOnDock(false) calls here again and the frame
    // is then applied.
    if (value.phase == LuneCompactPhase::Expanded && m_pointerOnDock && m_lastTarget &&
        m_panel->isVisible() && frame.height() != m_lastTarget->height()) {
        setHeldHeight(m_lastTarget->height());
        return;
    }
    setHeldHeight(0);
    const bool withMotion = animated && motion();
    // The same target needs no work, with one exception: if it was last approached with motion and
    // motion is now off, the animation must be stopped and the window put at its end.
    if (m_lastTarget == frame && (!m_lastMotionEnabled || withMotion))
        return;
    m_lastTarget = frame;
    m_lastMotionEnabled = withMotion;
    // The window is about to move under a pointer that may be still, which by itself would bring
    // no new sample.
    if (m_hooks.requestHoverSample)
        m_hooks.requestHoverSample();
    m_frameAnimation.stop();
    if (!withMotion || !m_panel->isVisible()) {
        setFrame(frame);
        return;
    }
    m_frameAnimation.setDuration(static_cast<int>(m_transitionDuration * 1000));
    // Starts from where the window is now, so a transition that interrupts another goes on without
    // a jump.
    m_frameAnimation.setStartValue(m_panel->geometry());
    m_frameAnimation.setEndValue(frame);
    m_frameAnimation.start();
}

void CompactPanelHost::setFrame(const QRect& frame)
{
    m_panel->setGeometry(frame);
    // Runs at each step of an animation too, as the outline depends on the window's size.
    mask();
}

// Clicks outside the notch's outline reach the windows below it.
void CompactPanelHost::mask()
{
    const QSize size = m_panel->size();
    const LuneCompactPhase current = m_presentation.value().phase;
    const double expansion = current == LuneCompactPhase::Resident ? 0 : 1;
    // The content draws its body above the dock's place, or around the dock too when nothing
    // composites; whatever it leaves transparent may show black, so only the dock's bar counts.
    const bool expanded = current == LuneCompactPhase::Expanded;
    const bool dockApart = expanded && (!m_model || m_model->composited());
    // A window 496 high has a body of 440 when the dock hangs apart; without a compositor the
    // outline takes the full 496.
    const int body = dockApart ? std::max(0, size.height() - dockAllowance) : size.height();
    QRegion region(
        NotchContour::path(QRectF(0, 0, size.width(), body), expansion).toFillPolygon().toPolygon());
    if (dockApart) {
        // Only the dock's bar: the rest of its row would show black beside it.
        QPainterPath bar;
        bar.addRoundedRect(dockBar(), dockBarRadius, dockBarRadius);
        region += QRegion(bar.toFillPolygon().toPolygon());
    }
    m_panel->setMask(region);
}

QRectF CompactPanelHost::dockBar() const
{
    // The empty rectangle contains no point, so eventFilter() finds the pointer off the dock in
    // the other phases.
    if (!m_panel || !m_model || m_presentation.value().phase != LuneCompactPhase::Expanded)
        return {};
    const QSize size = m_panel->size();
    const double width = PanelDock::width(m_model->configuration().enabled);
    // Centred, and 8 below the body: in a window 496 high the bar reaches from 448 to 490.
    return {(size.width() - width) / 2,
            static_cast<double>(std::max(0, size.height() - dockAllowance)) + dockGap, width, dockBarHeight};
}

bool CompactPanelHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_panel.get()) {
        // The event's position is relative to the window, as dockBar() is. Hiding counts as
        // leaving, or the height could stay held with no pointer there. Events are only watched,
        // and go on to the window.
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress)
            setPointerOnDock(dockBar().contains(static_cast<QMouseEvent*>(event)->position()));
        else if (event->type() == QEvent::Leave || event->type() == QEvent::Hide)
            setPointerOnDock(false);
    }
    return QObject::eventFilter(watched, event);
}

void CompactPanelHost::setPointerOnDock(bool on)
{
    if (m_pointerOnDock == on)
        return;
    m_pointerOnDock = on;
    // Off the bar: the height the content asked for while it was held applies now.
    if (!on && m_heldHeight > 0)
        positionCompactPanel(m_panel && m_panel->isVisible());
}

// Hands the height to the content's heldHeight property, where 0 means that nothing is held.
// Content that failed to load is passed over.
void CompactPanelHost::setHeldHeight(int height)
{
    if (m_heldHeight == height)
        return;
    m_heldHeight = height;
    if (QObject* content = m_panel ? m_panel->rootObject() : nullptr)
        content->setProperty("heldHeight", height);
}

void CompactPanelHost::updateCompactHeight(LuneCompactMeasurement measurement)
{
    const LuneCompactPresentationValue& value = m_presentation.value();
    // A report must belong to the phase and revision on show. Heights that are not finite or not
    // above zero would spoil the frame and are dropped.
    if (measurement.phase != value.phase || measurement.revision != value.revision ||
        !std::isfinite(measurement.height) || measurement.height <= 0)
        return;
    // The latest report wins: if 400 and then 420 arrive before the timer fires, only 420 is
    // applied.
    m_pendingMeasurement = measurement;
    if (m_layoutWork.isActive())
        return;
    m_layoutRevision = measurement.revision;
    m_layoutWork.start();
}

void CompactPanelHost::cancelLayoutWork()
{
    m_layoutWork.stop();
    m_pendingMeasurement.reset();
}

void CompactPanelHost::applyMeasurement()
{
    const LuneCompactPresentationValue& value = m_presentation.value();
    // Checked again because the phase or revision can have changed between the report and the
    // timer.
    if (m_layoutRevision != value.revision)
        return;
    if (!businessStarted() || !m_pendingMeasurement || m_pendingMeasurement->phase != value.phase ||
        m_pendingMeasurement->revision != value.revision)
        return;
    const double height = m_pendingMeasurement->height;
    m_pendingMeasurement.reset();
    // The resident strip has no preferred height, as its height follows from the top inset alone.
    if (value.phase == LuneCompactPhase::Preview)
        m_preferred.preview = height;
    else if (value.phase == LuneCompactPhase::Expanded)
        m_preferred.expanded = height;
    positionCompactPanel(m_panel && m_panel->isVisible());
}

// Moves the panel to a phase and shows it. fromHover marks a change decided by m_interaction,
// whose state is then left alone; other callers reset it. With suppressHover the pointer must
// first leave the panel's old area before hovering opens the preview again.
void CompactPanelHost::transitionCompact(LuneCompactPhase target, bool fromHover, bool suppressHover)
{
    if (!businessStarted())
        return;
    ensureCompactPanel();
    if (!fromHover) {
        if (suppressHover)
            m_suppressedHoverFrame = m_lastTarget.value_or(m_panel->geometry());
        else
            m_suppressedHoverFrame.reset();
        m_interaction = LuneCompactInteraction::reset(target, suppressHover);
    }
    LuneCompactPresentationValue value = m_presentation.value();
    // Already there: the window is placed and shown again, but the revision stays, so heights on
    // their way remain valid, and no refresh is started.
    if (value.phase == target) {
        positionCompactPanel(false);
        m_panel->show();
        m_panel->raise();
        if (!fromHover && suppressHover)
            checkTopHover();
        return;
    }
    // A hidden window may have a stale frame. It first gets that of the old phase, where an
    // opening appears until the content's height is known.
    if (!m_panel->isVisible())
        positionCompactPanel(false);
    m_layoutWork.stop();
    m_pendingMeasurement.reset();
    m_refreshWork.stop();
    m_transitionDuration =
        value.phase == LuneCompactPhase::Expanded || target == LuneCompactPhase::Expanded ? 0.35 : 0.3;
    const bool withMotion = motion();
    value.phase = target;
    // Raised together with the phase, so that a panel closed and opened again does not accept a
    // height from its first opening.
    value.revision += 1;
    m_presentation.setValue(value);
    if (m_hooks.hoverMonitoringChanged)
        m_hooks.hoverMonitoringChanged();
    // The opened frame is not set here: it follows from applyMeasurement(), once the content has
    // reported its height for this revision.
    if (target == LuneCompactPhase::Expanded) {
        m_panel->show();
        m_panel->raise();
        // Only a deliberate opening takes the keyboard, so that Escape arrives.
        if (!fromHover)
            m_panel->requestActivate();
    } else {
        positionCompactPanel(true);
        m_panel->show();
        m_panel->raise();
    }
    if (target != LuneCompactPhase::Resident) {
        // Remembered for refreshAfterTransition(), which compares them to see whether another
        // transition came in between.
        m_refreshRevision = value.revision;
        m_refreshPhase = target;
        // With motion the refresh waits 0.05 seconds beyond the animation's length; without, it
        // runs on the next pass of the event loop.
        m_refreshWork.start(withMotion ? static_cast<int>((m_transitionDuration + 0.05) * 1000) : 0);
    }
    // Samples follow our windows' events and none comes while the pointer is elsewhere, so the
    // next would be its arrival on the strip, still suppressed: one sample now ends the
    // suppression for a pointer that is away already.
    if (!fromHover && suppressHover)
        checkTopHover();
}

// Codex is refreshed once the opening has settled, and not at all when another transition came first.
void CompactPanelHost::refreshAfterTransition()
{
    const LuneCompactPresentationValue& value = m_presentation.value();
    if (businessStarted() && m_panel && m_panel->isVisible() && value.revision == m_refreshRevision &&
        value.phase == m_refreshPhase && m_panelStore)
        m_panelStore->refreshCodexWhenChanged(60, 600);
}

// With the notch off the workbench stands in for the panel.
bool CompactPanelHost::panelAvailable()
{
    if (!businessStarted())
        return false;
    if (m_settings.value().notchEnabled && !X11Availability::missing())
        return true;
    // Reached with the notch switched off and also when X11 is missing.
    if (m_hooks.presentWorkbench)
        m_hooks.presentWorkbench();
    return false;
}

void CompactPanelHost::performCompactToggle()
{
    if (!panelAvailable())
        return;
    // The preview counts as closed, so a toggle opens it fully. Only closing suppresses hover, as
    // the pointer is then often still over the panel.
    const bool expanded = m_presentation.value().phase == LuneCompactPhase::Expanded;
    transitionCompact(expanded ? LuneCompactPhase::Resident : LuneCompactPhase::Expanded, false, expanded);
}

void CompactPanelHost::collapsePreviewSuppressingHover()
{
    transitionCompact(LuneCompactPhase::Resident, false, true);
}

void CompactPanelHost::resetInteractionSuppressingHover()
{
    // Only the state machine starts afresh; the phase, the window and the suppressed area stay as
    // they are.
    m_interaction = LuneCompactInteraction::reset(m_presentation.value().phase, true);
}

// Linux has no housing to reveal the panel from: once the business runs, the strip is shown.
void CompactPanelHost::positionAndOrderFront()
{
    if (!businessStarted() || X11Availability::missing())
        return;
    ensureCompactPanel();
    positionCompactPanel(false);
    m_panel->show();
    m_panel->raise();
}

void CompactPanelHost::orderOut()
{
    // The phase is kept. Both ways of showing the panel again place it first, so a frame that went
    // stale meanwhile does no harm.
    if (m_panel)
        m_panel->hide();
}

void CompactPanelHost::collapse()
{
    // With the notch off there is no strip to return to, so the whole window goes.
    if (businessStarted() && m_settings.value().notchEnabled)
        transitionCompact(LuneCompactPhase::Resident, false, true);
    else
        orderOut();
}

void CompactPanelHost::toggleExpansion()
{
    // Put off so that the content's signal handler returns before its window changes; the timer is
    // dropped if the host goes first.
    QTimer::singleShot(0, this, &CompactPanelHost::performCompactToggle);
}

void CompactPanelHost::setTitle(const QString& title)
{
    // Before the window exists the title is not kept: ensureCompactPanel() sets its own.
    if (m_panel)
        m_panel->setTitle(title);
}

void CompactPanelHost::screenConfigurationChanged()
{
    // A hidden panel is placed when it is next shown.
    if (!m_panel || !m_panel->isVisible())
        return;
    positionCompactPanel(false);
    if (m_hooks.requestHoverSample)
        m_hooks.requestHoverSample();
}

// Takes one sample of the pointer and carries out the phase change it leads to. Returns whether
// m_interaction wants the next samples in quick succession; false when hovering is off or the
// panel is opened.
bool CompactPanelHost::checkTopHover()
{
    const LuneUIConfiguration settings = m_settings.value();
    if (!businessStarted() || !settings.notchEnabled || !settings.hoverEnabled ||
        m_presentation.value().phase == LuneCompactPhase::Expanded)
        return false;
    QScreen* screen = screenForPanel(true);
    if (!screen)
        return false;
    const double now = m_hooks.uptime();
    const QPoint mouse = QCursor::pos();
    const QRect area = screen->geometry();
    const double cameraWidth = CompactPanelGeometry::cameraWidth(area.width(), std::nullopt, std::nullopt);
    // On a screen 1920 wide from x 0, a camera width of 180 and a resident width of 60 give a zone
    // from 840 to 1080.
    const QRectF zone = CompactPanelGeometry::hotZone(area, cameraWidth, m_topInset, settings.residentWidth);
    const bool sameScreen = m_panelScreenName && *m_panelScreenName == screen->name();
    const bool withMotion = motion();
    const LuneCompactPhase current = m_presentation.value().phase;
    bool inside = zone.contains(mouse);
    // Both remembered frames belong to the panel's own screen and say nothing about a pointer on
    // another.
    if (sameScreen) {
        // While the preview closes, its former area still counts as inside, so a pointer that
        // returns in time can bring it back.
        const bool shrinking = current == LuneCompactPhase::Resident && withMotion &&
                               m_interaction.phase == LuneCompactPhase::Resident &&
                               m_interaction.closingUntil && now < *m_interaction.closingUntil;
        if (m_previewHitFrame && (current == LuneCompactPhase::Preview || shrinking))
            inside = inside || m_previewHitFrame->contains(mouse);
        // Staying anywhere in the given-up area is not leaving, even outside the strip, so the
        // suppression lasts.
        if (m_suppressedHoverFrame && m_interaction.suppressUntilExit)
            inside = inside || m_suppressedHoverFrame->contains(mouse);
    }
    // The 0.3 equals the transition time between strip and preview in transitionCompact().
    if (const auto result = m_interaction.sample(inside, now, settings.hoverDelay, withMotion ? 0.3 : 0)) {
        // Set before the transition, so that positionCompactPanel() puts the panel on the screen
        // where the pointer was found.
        m_panelScreenName = screen->name();
        transitionCompact(*result, true, false);
    }
    return m_interaction.wantsFastSampling();
}

} // namespace ferrolune
