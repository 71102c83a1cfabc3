/*
 * Keeps m_content in step with the store, the settings, the presentation values and the clock, and
 * tells the views and the host window about it. Outside changes end in evaluate, which rebuilds
 * the content at m_observedAt, lets react repair the selections, publishes the result and arms the
 * timer for the next instant. The views' own operations edit m_content directly and then publish.
 * m_published holds what the views were last told, so an equal result stays silent. Heights travel
 * separately, through heightMeasured.
 */
#include "app/panel/CompactPanelModel.h"

#include "app/design/LuneDateTexts.h"
#include "app/panel/ContinuityList.h"
#include "app/panel/HoverPreview.h"
#include "core/panel/CompactPanelRefreshDeadline.h"
#include "core/panel/CompactTaskDuration.h"

#include <QStringList>
#include <cmath>

namespace ferrolune {

namespace {

// The lists keep their order, so comparing two of them also notices tasks that merely changed
// places.
QStringList idsOf(const QList<LiveTaskDetail>& tasks)
{
    QStringList ids;
    for (const LiveTaskDetail& task : tasks)
        ids.append(task.id);
    return ids;
}

QList<AgentProvider> providersOf(const QList<AgentPanelOverview>& rows)
{
    QList<AgentProvider> providers;
    for (const AgentPanelOverview& row : rows)
        providers.append(row.provider);
    return providers;
}

} // namespace

// The grid and strip models are children of this object and are deleted with it. Nothing is
// evaluated here: m_content keeps its defaults until the first renewal or evaluation.
CompactPanelModel::CompactPanelModel(QObject* parent)
    : QObject(parent), m_clock(currentInstant), m_grid(new AgentPanelOverviewListModel(this)),
      m_strip(new ResidentStripModel(this))
{
    m_observedAt = m_clock();
    connect(&m_renewal, &QTimer::timeout, this, &CompactPanelModel::renew);
}

CompactPanelModel::~CompactPanelModel() = default;

void CompactPanelModel::setStore(PanelStore* store)
{
    if (m_store == store)
        return;
    // Drops both connections to the old store at once; otherwise its turns would keep renewing
    // this model.
    if (m_store)
        m_store->disconnect(this);
    m_store = store;
    if (store) {
        connect(store, &PanelStore::changed, this, &CompactPanelModel::followStore);
        // Its renewal timer stood still while the machine slept.
        connect(store, &PanelStore::woke, this, &CompactPanelModel::renew);
    }
    Q_EMIT storeChanged();
    renew();
}

void CompactPanelModel::setSettings(LuneAppSettingsInterface* settings)
{
    if (m_settings == settings)
        return;
    disconnect(m_settingsConnection);
    m_settings = settings;
    if (settings)
        m_settingsConnection =
            connect(settings, &LuneAppSettingsInterface::changed, this, &CompactPanelModel::followSettings);
    Q_EMIT settingsChanged();
    // Only the settings changed, so the content is evaluated at the instant already observed
    // rather than a new one.
    evaluate();
}

void CompactPanelModel::followSettings()
{
    // With a store, the change arrives through followStore, which compares the configuration as
    // well as the state and so lets a pure settings change through.
    if (m_store)
        m_store->requestTurn();
    else
        evaluate();
}

void CompactPanelModel::followStore()
{
    const Instant at = m_clock();
    PanelStoreState state = m_store->state(at);
    // When nothing differs, m_observedAt stays put too; texts that only age are left to the
    // renewal timer.
    if (state == m_content.store && configuration() == m_configuration)
        return;
    // Must be set before evaluate, which uses it for the deadline and the published texts. The
    // state is handed over so that it isn't built a second time.
    m_observedAt = at;
    evaluate(std::move(state));
}

// Returns whether the value changed. The signal goes out before renew, so a handler of
// presentationChanged still reads the previous content.
template <typename T> bool CompactPanelModel::changePresentation(T& field, T value)
{
    if (field == value)
        return false;
    field = value;
    Q_EMIT presentationChanged();
    renew();
    return true;
}

void CompactPanelModel::setPhase(LuneCompactPhase phase)
{
    changePresentation(m_phase, phase);
}

void CompactPanelModel::setRevision(int revision)
{
    // The revision is not part of the content, so renewing alone would find the same height and
    // report nothing. This call gives each new revision its own report.
    if (changePresentation(m_revision, revision))
        reportHeight();
}

void CompactPanelModel::setCameraWidth(double width)
{
    changePresentation(m_cameraWidth, width);
}

void CompactPanelModel::setTopInset(double inset)
{
    changePresentation(m_topInset, inset);
}

void CompactPanelModel::setReduceMotion(bool reduce)
{
    if (m_reduceMotion == reduce)
        return;
    m_reduceMotion = reduce;
    Q_EMIT animatedChanged();
}

void CompactPanelModel::setComposited(bool composited)
{
    if (m_composited == composited)
        return;
    m_composited = composited;
    Q_EMIT compositedChanged();
}

bool CompactPanelModel::animated() const
{
    return m_animations && !m_reduceMotion;
}

void CompactPanelModel::setClock(Clock clock)
{
    // The clock must be callable, as renew calls it right away.
    m_clock = std::move(clock);
    renew();
}

void CompactPanelModel::appear()
{
    // Renewing first lets selectEntry choose from current tasks. The height is reported at the end
    // even if it did not change, so a view that appears always gets one.
    renew();
    if (m_phase == LuneCompactPhase::Expanded)
        selectEntry();
    reportHeight();
}

void CompactPanelModel::renew()
{
    m_observedAt = m_clock();
    evaluate();
}

void CompactPanelModel::evaluate(std::optional<PanelStoreState> built)
{
    // Copied before anything is touched, because react works by comparing it with the new content.
    const CompactPanelContent before = m_content;
    bool settingsMayHaveChanged = false;
    m_configuration = configuration();
    if (m_settings) {
        const LuneUIConfiguration& value = m_configuration;
        m_content.sessionsEnabled = value.enabled.contains(LuneFeature::sessions);
        m_content.usageEnabled = value.enabled.contains(LuneFeature::usage);
        m_quotaInHeader = value.quotaInHeader;
        m_quotaRemaining = value.quotaRemaining;
        if (value.animations != m_animations) {
            m_animations = value.animations;
            Q_EMIT animatedChanged();
        }
        // Set whenever settings exist, changed or not; react finds the real switches by comparing
        // with the earlier flags.
        settingsMayHaveChanged = true;
    }
    if (built)
        m_content.store = std::move(*built);
    else
        m_content.store = m_store ? m_store->state(m_observedAt) : PanelStoreState{};
    // Tasks and providers derive from the store state, so they follow it. All fields must be in
    // place before react, and react must run before publish, so that the views never receive a
    // selection that is about to be dropped.
    m_content.tasks = CompactPanelContent::snapshot(m_content.store);
    m_content.providers = m_content.store.overview;
    m_content.phase = m_phase;
    m_content.topInset = m_topInset;
    react(before, settingsMayHaveChanged);
    publish();
    schedule(CompactPanelRefreshDeadline::next(m_content.store.codexResourcesObservedAt, m_observedAt));
}

// Carries selections over from the earlier content to the new one. It edits m_content without
// publishing, which evaluate does afterwards.
void CompactPanelModel::react(const CompactPanelContent& before, bool settingsMayHaveChanged)
{
    CompactPanelContent& now = m_content;
    const bool wasPreview = before.phase == LuneCompactPhase::Preview;
    const bool isPreview = now.phase == LuneCompactPhase::Preview;
    // Entering Preview hovers the first active task. Going on to Expanded keeps the hover; falling
    // back to Resident clears it.
    if (wasPreview != isPreview) {
        const QList<LiveTaskDetail> active = now.activeTasks();
        if (isPreview)
            now.hoverTaskID = active.isEmpty() ? std::nullopt : std::optional(active.first().id);
        else if (now.phase != LuneCompactPhase::Expanded)
            now.hoverTaskID.reset();
    }
    const bool wasExpanded = before.phase == LuneCompactPhase::Expanded;
    const bool isExpanded = now.phase == LuneCompactPhase::Expanded;
    bool report = false;
    // Opening or closing always reports a height, even an equal one. Closing clears the hover also
    // when it leads to Preview, where primaryTask then falls back to the first task.
    if (wasExpanded != isExpanded) {
        if (isExpanded)
            now.selectEntry();
        else
            now.hoverTaskID.reset();
        report = true;
    }
    if (settingsMayHaveChanged) {
        // Only a feature going from on to off moves the panel off its page; a page whose feature
        // was already off is left alone.
        const bool sessionsGone =
            now.page == WorkbenchPage::sessions && before.sessionsEnabled && !now.sessionsEnabled;
        const bool usageGone = now.page == WorkbenchPage::usage && before.usageEnabled && !now.usageEnabled;
        if (sessionsGone || usageGone)
            now.selectEntry();
    }
    // The stored ids belong to the other set of tasks, examples or real ones.
    if (before.store.showingDemoData != now.store.showingDemoData) {
        now.focusedSessionID.reset();
        now.hoverTaskID.reset();
    }
    const QList<AgentProvider> visible = providersOf(now.visibleProviders());
    if (providersOf(before.visibleProviders()) != visible && now.selectedProvider &&
        !visible.contains(*now.selectedProvider))
        now.selectedProvider.reset();
    const QStringList oldIDs = idsOf(before.activeTasks());
    const QStringList newIDs = idsOf(now.activeTasks());
    if (oldIDs != newIDs) {
        if (now.hoverTaskID && !newIDs.contains(*now.hoverTaskID))
            now.hoverTaskID.reset();
        if (now.focusedSessionID && !newIDs.contains(*now.focusedSessionID))
            now.focusedSessionID.reset();
        // Two or more tasks are shown as a list, so the focus goes. When [a, b] shrinks to [b], b
        // is focused; when a first task arrives in an empty list, the focus is left as it was.
        if (now.page == WorkbenchPage::sessions || now.page == WorkbenchPage::board) {
            if (newIDs.size() >= 2)
                now.focusedSessionID.reset();
            else if (newIDs.size() == 1 && oldIDs.size() >= 2)
                now.focusedSessionID = newIDs.first();
        }
    }
    if (report || before.desiredHeight() != now.desiredHeight())
        reportHeight();
}

void CompactPanelModel::reportHeight()
{
    Q_EMIT heightMeasured(m_phase, m_revision, m_content.desiredHeight());
}

CompactPanelModel::Published CompactPanelModel::published() const
{
    Published value{m_content, configuration(), {}, {}};
    // Phases and texts are computed at m_observedAt, so they can differ between two calls although
    // the content is equal.
    for (const LiveTaskDetail& task : m_content.tasks.all) {
        value.phases.append(task.phase);
        // A run still counting redraws itself every second.
        if (!CompactTaskDuration::counts(task))
            value.clockTexts.append(CompactTaskDuration::label(task, m_observedAt).text);
    }
    const ContinuityList continuity =
        ContinuityList::make(m_content.store, m_observedAt, LuneDateTexts::relativeTime);
    for (const ContinuityList::Row& row : continuity.rows)
        value.clockTexts.append(row.trailing);
    return value;
}

void CompactPanelModel::publish()
{
    Published value = published();
    // Before the first call m_published is empty and never equal, so the first result always goes
    // out.
    if (value == m_published)
        return;
    // Stored before any signal, so a handler that leads back here with nothing new stops at the
    // comparison above.
    m_published = std::move(value);
    const bool showsQuota = m_content.usageEnabled && m_quotaInHeader;
    // Both models are updated before contentChanged, so its handlers find them matching the
    // content.
    m_grid->update(m_content.visibleProviders(), showsQuota, m_quotaRemaining, m_content.selectedProvider);
    m_strip->update(
        ResidentStrip::make(m_content, HoverPreview::hoverQuotaTitle(m_content, configuration())));
    Q_EMIT contentChanged();
}

void CompactPanelModel::schedule(Instant deadline)
{
    // A timer already waiting for this deadline is left running; one that has fired is armed again
    // even for the same instant.
    if (deadline == m_deadline && m_renewal.isActive())
        return;
    m_deadline = deadline;
    // The clock is read afresh so that the time spent evaluating is not added to the wait.
    m_renewal.startUntil(deadline, m_clock());
}

void CompactPanelModel::setFocusedSessionID(std::optional<QString> id)
{
    // The id is not checked here; focusedTask yields nothing for one that is not active.
    m_content.focusedSessionID = std::move(id);
    publish();
    reportHeight();
}

void CompactPanelModel::setPage(WorkbenchPage page)
{
    if (m_content.page == page)
        return;
    // Taken before the change, so that only a page of another height is reported.
    const double height = m_content.desiredHeight();
    m_content.page = page;
    publish();
    if (height != m_content.desiredHeight())
        reportHeight();
}

LuneUIConfiguration CompactPanelModel::configuration() const
{
    return m_settings ? m_settings->value() : LuneUIConfiguration{};
}

void CompactPanelModel::showPanelPage(WorkbenchPage page)
{
    // All three change before the single publish, so the views never see the new page with the old
    // selection.
    m_content.page = page;
    m_content.focusedSessionID.reset();
    m_content.selectedProvider.reset();
    publish();
    reportHeight();
}

void CompactPanelModel::clearSelectedProvider()
{
    m_content.selectedProvider.reset();
    publish();
    reportHeight();
}

void CompactPanelModel::requestOpen()
{
    Q_EMIT openRequested();
}

void CompactPanelModel::requestCollapse()
{
    Q_EMIT collapseRequested();
}

void CompactPanelModel::selectEntry()
{
    const double height = m_content.desiredHeight();
    m_content.selectEntry();
    publish();
    if (height != m_content.desiredHeight())
        reportHeight();
}

void CompactPanelModel::dismissOneLevel()
{
    const double height = m_content.desiredHeight();
    // True means nothing was undone, so there is nothing to publish and the host is asked to
    // toggle instead.
    if (m_content.dismissOneLevel()) {
        Q_EMIT toggleRequested();
        return;
    }
    publish();
    if (height != m_content.desiredHeight())
        reportHeight();
}

void CompactPanelModel::selectProvider(const QString& provider)
{
    // The selection is in place before the toggle is requested. When the panel then expands,
    // selectEntry finds it and leaves the page alone, provided the provider has an active task.
    m_content.selectedProvider = AgentProvider(provider);
    m_content.focusedSessionID.reset();
    publish();
    reportHeight();
    if (m_phase != LuneCompactPhase::Expanded)
        Q_EMIT toggleRequested();
}

void CompactPanelModel::toggle()
{
    Q_EMIT toggleRequested();
}

void CompactPanelModel::measurePages(double height)
{
    measure(m_content.measuredPagesHeight, height);
}

void CompactPanelModel::measureCard(double height)
{
    measure(m_content.measuredCardHeight, height);
}

void CompactPanelModel::measure(std::optional<double>& field, double height)
{
    // Zero, negative and non-finite heights are refused, as they would replace the estimate and
    // shrink or break the window's height.
    if (!std::isfinite(height) || height <= 0 || field == height)
        return;
    const double before = m_content.desiredHeight();
    field = height;
    // The measurement is kept even when the height stays the same, as when a card is measured
    // while expanded or pages grow from 600 to 700 beyond the cap. The next publish then sees it
    // as a difference.
    if (before == m_content.desiredHeight())
        return;
    publish();
    reportHeight();
}

} // namespace ferrolune
