/*
 * Turns the store's state into the values the window's QML reads, and turns the window's clicks
 * into store intents. A store change arrives in storeDidChange, which copies the shown part,
 * corrects the navigation where a page or feature change calls for it, copies the part again and
 * then signals. The getters mostly read that copy and translate texts as they are called, so a
 * language change needs only a new signal. The store pointer may be null, and getters and intents
 * allow for that.
 */
#include "app/workbench/WorkbenchModel.h"

#include "app/workbench/WorkbenchRoutes.h"
#include "app/workbench/WorkbenchStoreFollower.h"
#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

// The title is translated at the moment of the call, so segments must be built again after a
// language change.
WorkbenchSegment segment(const WorkbenchRoute& route)
{
    return {route.area, LuneL(route.tabTitle), route.tabSymbol};
}

} // namespace

WorkbenchModel::WorkbenchModel(QObject* parent) : QObject(parent)
{
    // As a child the timer can be found by its object name. It is still a member, destroyed before
    // the QObject base deletes its children, so it is not deleted twice.
    m_reminderTimer.setParent(this);
    m_reminderTimer.setObjectName(u"reminderTimer"_s);
    m_reminderTimer.setInterval(reminderInterval);
    // Reminders fall due while nothing else changes: the store reads them again.
    connect(&m_reminderTimer, &QTimer::timeout, this, [this] {
        // The pointer clears itself when the store is destroyed, while the timer may go on
        // ticking.
        if (m_store)
            m_store->window().refresh();
    });
    connect(&LuneLocalization::shared(), &LuneLocalization::languageDidChange, this, [this] {
        // The sidebar renews its titles before the signal makes QML read the other texts again.
        m_sidebar.retitle();
        Q_EMIT contentChanged();
    });
}

void WorkbenchModel::setStore(WorkbenchStore* store)
{
    if (!followStore(this, m_store, store, &WorkbenchModel::shownPart, &WorkbenchModel::storeDidChange))
        return;
    // Forgetting the last page and features keeps the new store's first state from counting as a
    // change against the old store's.
    m_lastPage.reset();
    m_lastEnabled.reset();
    if (m_store) {
        m_reminderTimer.start();
    } else {
        m_reminderTimer.stop();
    }
    // storeDidChange returns at once without a store, so the old store's content has to be cleared
    // here.
    m_shown = {};
    storeDidChange();
    Q_EMIT storeChanged();
}

// The getters see only what is copied here, so a newly shown state field must be added to Part as
// well. The values follow the order of Part's fields.
WorkbenchModel::Part WorkbenchModel::shownPart(const WorkbenchState& state)
{
    return {state.window, state.settings.enabledFeatures, state.sessions.showingDemoData,
            state.sessions.sessions.size(), state.detail.storageError};
}

void WorkbenchModel::storeDidChange()
{
    if (!m_store)
        return;
    m_shown = shownPart(m_store->state());
    // The observers see a change, never the first state.
    const WorkbenchPage page = m_shown.window.page;
    // The last values are stored before an intent runs, so a nested call caused by that intent
    // finds no change and does not repeat the work. Example: with the last page sessions and the
    // new page usage, pageMoved is true; a nested call compares usage with usage.
    const bool pageMoved = m_lastPage && *m_lastPage != page;
    m_lastPage = page;
    const std::set<LuneFeature> enabled = m_shown.enabledFeatures;
    const bool featuresChanged = m_lastEnabled && *m_lastEnabled != enabled;
    m_lastEnabled = enabled;
    if (pageMoved) {
        // A move to another page closes the feature route and the utility page that were open over
        // the old one. Opening either without changing the page leaves it in place.
        if (m_shown.window.featureRoute)
            m_store->window().setFeatureRoute(std::nullopt);
        if (m_store->state().window.utilityPage)
            m_store->window().setUtilityPage(std::nullopt);
    }
    // This runs after the routes were closed, because the repair stops when the store still has a
    // feature route.
    if (featuresChanged)
        repairPageAfterFeatureChange();
    // An intent above may have published a newer state; draw that one.
    m_shown = shownPart(m_store->state());

    // Walking the fixed feature list gives the sidebar that list's order, whatever order the
    // features were switched on in.
    QList<LuneFeature> features;
    for (const LuneFeature feature : allLuneFeatures) {
        if (m_shown.enabledFeatures.contains(feature))
            features.append(feature);
    }
    m_sidebar.setFeatures(std::move(features));
    Q_EMIT contentChanged();
}

// Leaves a page whose feature was switched off. Sessions is preferred, then usage, then the first
// enabled feature in the set's order as a feature route, and continuity when nothing is enabled.
// Example: if the page's gate is off and only usage is on, usage is shown. Pages without a gate
// stay.
void WorkbenchModel::repairPageAfterFeatureChange()
{
    if (m_store->state().window.featureRoute)
        return;
    const std::set<LuneFeature> enabled = m_store->state().settings.enabledFeatures;
    const WorkbenchPage page = m_store->state().window.page;
    const std::optional<LuneFeature> gate = WorkbenchRoutes::route(page).feature;
    if (!gate || enabled.contains(*gate))
        return;
    if (enabled.contains(LuneFeature::sessions)) {
        m_store->window().showPage(WorkbenchPage::sessions);
    } else if (enabled.contains(LuneFeature::usage)) {
        m_store->window().showPage(WorkbenchPage::usage);
    } else if (!enabled.empty()) {
        m_store->window().setFeatureRoute(*enabled.begin());
    } else {
        m_store->window().showPage(WorkbenchPage::continuity);
    }
}

int WorkbenchModel::sidebarWidth() const
{
    return LuneLocalization::shared().resolvedLanguage() == LuneLanguage::english ? englishSidebarWidth
                                                                                  : sidebarWidthOtherwise;
}

QString WorkbenchModel::pageArea() const
{
    // Without a store the disabled area stands in, so the title and page view still have an area
    // to look up.
    if (!m_store)
        return WorkbenchRoutes::disabledArea;
    return WorkbenchRoutes::area(m_shown.window.page, m_shown.window.utilityPage, m_shown.window.featureRoute,
                                 m_shown.enabledFeatures);
}

QString WorkbenchModel::pageTitle() const
{
    return WorkbenchRoutes::title(pageArea());
}

WorkbenchPageView WorkbenchModel::page() const
{
    return WorkbenchRoutes::pageView(pageArea());
}

WorkbenchPageView WorkbenchModel::settingsPage() const
{
    return WorkbenchRoutes::pageView(WorkbenchRoutes::settingsArea);
}

QString WorkbenchModel::sidebarSelection() const
{
    return m_store ? WorkbenchRoutes::sidebarEntry(pageArea()) : QString();
}

QStringList WorkbenchModel::banners() const
{
    QStringList shown;
    if (!m_store)
        return shown;
    // The order is fixed: storage, import storage, then source opening. Empty ones are skipped, so
    // two errors give two banners.
    for (const auto& text :
         {m_shown.storageError, m_shown.window.importStorageError, m_shown.window.sourceOpenError}) {
        if (text)
            shown.append(LuneLocalization::shared().display(*text));
    }
    return shown;
}

QString WorkbenchModel::toast() const
{
    const auto text = m_store ? m_shown.window.toast : std::nullopt;
    return text ? LuneLocalization::shared().display(*text) : QString();
}

bool WorkbenchModel::showSettings() const
{
    return m_store && m_shown.window.showSettings;
}

WorkbenchFooter WorkbenchModel::footer() const
{
    if (!m_store)
        return {};
    const bool demo = m_shown.showingDemoData;
    WorkbenchFooter footer;
    footer.icon = demo ? u"play.rectangle"_s : u"internaldrive"_s;
    footer.source = demo ? LuneL(u"示例数据"_s) : LuneL(u"本机来源"_s);
    footer.detail = demo ? LuneL(u"仅供体验"_s) : LuneL(u"{0} 项动态"_s, m_shown.sessionCount);
    // Demo data never shows a Codex status. Otherwise one appears once Codex has been read or is
    // connected.
    if (!demo && (m_shown.window.codexLastReadAt || m_shown.window.codexIsConnected))
        footer.codexStatus = m_shown.window.codexConnectionStatus;
    // A storage error hides the due count; openReminder checks in the same order, so the click
    // matches the text shown.
    if (m_shown.window.reminderStorageError) {
        footer.reminder = u"error"_s;
        footer.reminderText = LuneL(u"提醒状态暂不可用"_s);
        footer.reminderTooltip = LuneL(u"打开接着做，重新读取提醒状态"_s);
        footer.reminderIcon = u"exclamationmark.circle"_s;
    } else if (const QStringList& due = m_shown.window.dueRecordIDs; !due.isEmpty()) {
        footer.reminder = u"due"_s;
        footer.reminderText = LuneL(u"{0} 件事待回看"_s, due.size());
        footer.reminderTooltip = LuneL(u"查看需要回看的事"_s);
        footer.reminderIcon = u"bell.badge"_s;
    }
    return footer;
}

QList<WorkbenchSegment> WorkbenchModel::segments() const
{
    QList<WorkbenchSegment> shown;
    // With no enabled features, only tabs without a feature gate remain.
    const std::set<LuneFeature> enabled = m_store ? m_shown.enabledFeatures : std::set<LuneFeature>{};
    for (const WorkbenchRoute& route : WorkbenchRoutes::rows()) {
        if (!route.tabTitle.isEmpty() && (!route.feature || enabled.contains(*route.feature)))
            shown.append(segment(route));
    }
    return shown;
}

QString WorkbenchModel::selectedSegment() const
{
    // The tab names the page shown; none while a utility, feature or switched-off page is.
    const QString area = pageArea();
    const WorkbenchRoute* route = WorkbenchRoutes::route(area);
    return route && !route->tabTitle.isEmpty() ? area : QString();
}

void WorkbenchModel::chooseFeature(const QString& feature)
{
    // An unknown feature name gives no value, and the click is ignored.
    const auto chosen = enumFromRawValue<LuneFeature>(feature.toStdString());
    if (!m_store || !chosen)
        return;
    // A feature a main page shows is that page; the others are feature routes.
    if (const WorkbenchRoute* route = WorkbenchRoutes::route(feature); route && !route->pages.isEmpty()) {
        m_store->window().showPage(route->pages.first());
        return;
    }
    // The utility page is closed first, so it does not stay set beside the new feature route.
    m_store->window().setUtilityPage(std::nullopt);
    m_store->window().setFeatureRoute(*chosen);
}

void WorkbenchModel::showConnections()
{
    if (m_store)
        m_store->window().showConnections();
}

void WorkbenchModel::showContinuity()
{
    if (m_store)
        m_store->window().showPage(WorkbenchPage::continuity);
}

void WorkbenchModel::showGuide()
{
    if (m_store)
        m_store->window().setUtilityPage(WorkbenchUtilityPage::gettingStarted);
}

void WorkbenchModel::openSettings()
{
    if (m_store)
        m_store->window().setShowSettings(true);
}

void WorkbenchModel::openFeatureSettings()
{
    if (!m_store)
        return;
    // The destination is set before the sheet is shown, so the sheet does not open with the
    // earlier one.
    m_store->window().setSettingsDestination(LuneSettingsPage::options);
    m_store->window().setShowSettings(true);
}

void WorkbenchModel::openReminder()
{
    if (!m_store)
        return;
    if (m_shown.window.reminderStorageError) {
        m_store->window().showPage(WorkbenchPage::continuity);
        return;
    }
    // This is a copy on purpose: opening a record can change the store and replace m_shown while
    // the ID is still in use.
    const QStringList due = m_shown.window.dueRecordIDs;
    if (!due.isEmpty())
        m_store->window().openRecord(due.constFirst());
}

void WorkbenchModel::selectSegment(const QString& page)
{
    const WorkbenchRoute* route = WorkbenchRoutes::route(page);
    // A route with a tab title must name at least one page, since the first is taken without a
    // check.
    if (m_store && route && !route->tabTitle.isEmpty())
        m_store->window().showPage(route->pages.first());
}

void WorkbenchModel::closeSettings()
{
    // Reads the store itself, not the copy, and sends no intent when the sheet is already closed.
    if (m_store && m_store->state().window.showSettings)
        m_store->window().setShowSettings(false);
}

void WorkbenchModel::settingsSheetShown()
{
    if (m_store)
        m_store->window().settingsSheetShown();
}

void WorkbenchModel::settingsSheetDismissed()
{
    if (!m_store)
        return;
    // The flag is lowered before the dismissal is reported. If closeSettings already ran, only the
    // report goes out.
    closeSettings();
    m_store->window().settingsSheetDismissed();
}

} // namespace ferrolune
