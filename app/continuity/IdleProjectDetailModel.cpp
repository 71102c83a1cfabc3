/*
 * Presents the current idle project for a decision and passes that decision to the store. Nothing
 * is cached: the getters and the project actions ask current() again, which follows the page's
 * filter and selection. Resume, snooze and drop recheck the conditions that canDecide() and
 * canResume() publish, so a call that arrives after the state has moved on does nothing.
 */
#include "app/continuity/IdleProjectDetailModel.h"

#include "app/continuity/ContinuityPage.h"
#include "app/continuity/ContinuityTexts.h"
#include "app/design/LuneDateTexts.h"
#include "core/localization/LuneL.h"
#include "core/localization/LuneList.h"
#include "core/localization/LuneLocalization.h"

#include <array>

namespace ferrolune {

using namespace Qt::StringLiterals;

IdleProjectDetailModel::IdleProjectDetailModel(QObject* parent) : ContinuityStoreModel(parent) {}

// A value here implies a live store, which is why callers use m_store without another test once
// they hold a project. It is empty without a store and outside the idle filter.
std::optional<IdleProject> IdleProjectDetailModel::current() const
{
    return m_store ? ContinuityPage::currentIdleProject(m_store->state()) : std::nullopt;
}

IdleProjectCard IdleProjectDetailModel::project() const
{
    const auto shown = current();
    if (!shown)
        return {};
    // One instant for every day count of the page.
    const int days = shown->idleDays(m_store->now());
    // The count appears only when the recent list is partial: 5 recent of 12 sessions names 12,
    // while 5 of 5 leaves it empty. The resume text is empty when no label is stored for this id.
    return {
        .id = shown->id,
        .displayName = shown->displayName,
        .idleDays = LuneL(u"{0} 天没动"_s, days),
        .lastActive = LuneL(u"最后活动 {0}"_s, ContinuityTexts::shortDateShortTime(shown->lastActivityAt)),
        .decision = LuneL(
            u"这个项目已经 {0} 天没有新的对话了。还想做就接着做；暂时不想做就稍后再提醒；不打算做了就放下，之后不再提醒。"_s,
            days),
        .resume = m_store->state().page<ContinuityIntents>().resumeLabels.value(shown->id),
        .count = shown->recentSessions.size() < shown->sessionCount
                     ? LuneL(u"共 {0} 个对话"_s, shown->sessionCount)
                     : QString(),
    };
}

QList<IdleSessionRow> IdleProjectDetailModel::recentSessions() const
{
    QList<IdleSessionRow> sessions;
    const auto shown = current();
    if (!shown)
        return sessions;
    for (const AgentSession& session : shown->recentSessions) {
        // Held in a variable so that the row and its accessible name carry the same age.
        const QString age = LuneDateTexts::relativeTime(session.updatedAt, m_store->now());
        sessions.append({.id = session.id,
                         .title = session.title,
                         .provider = session.provider.rawValue(),
                         .age = age,
                         .accessibleName = LuneList::join({session.title, session.provider.name(), age})});
    }
    return sessions;
}

// Says nothing about whether a project is shown: setThreshold() needs none, and the project
// actions test current() as well.
bool IdleProjectDetailModel::canDecide() const
{
    return m_store && !m_store->state().page<ContinuityIntents>().idleStorageError;
}

// Stricter than canDecide(): resuming also waits while a source is opening, whereas snoozing and
// dropping do not.
bool IdleProjectDetailModel::canResume() const
{
    return canDecide() && !m_store->state().detail.sourceIsOpening;
}

QString IdleProjectDetailModel::openError() const
{
    if (!m_store)
        return {};
    const WorkbenchState& state = m_store->state();
    // A refusal recorded for the shown project takes precedence over the window's general error.
    // Refusals of other projects are not shown, because the lookup uses the current id.
    if (const auto shown = current()) {
        if (const auto refusal = state.page<ContinuityIntents>().openRefusals.constFind(shown->id);
            refusal != state.page<ContinuityIntents>().openRefusals.constEnd())
            return *refusal;
    }
    return state.window.sourceOpenError.value_or(QString());
}

// A snooze has no current value, so `checked` stays false in all three.
QList<IdleDayChoice> IdleProjectDetailModel::snoozeChoices() const
{
    return {{.label = LuneL(u"3 天后"_s), .days = 3},
            {.label = LuneL(u"1 周后"_s), .days = 7},
            {.label = LuneL(u"2 周后"_s), .days = 14}};
}

QList<IdleDayChoice> IdleProjectDetailModel::thresholdChoices() const
{
    static constexpr std::array<int, 4> choices{3, 7, 14, 30};
    // A threshold of 14 checks the third item. One that is not offered, such as 10, or the 0 used
    // without a store, checks none.
    const int current = m_store ? m_store->state().page<ContinuityIntents>().idleThresholdDays : 0;
    QList<IdleDayChoice> items;
    for (const int days : choices)
        items.append({.label = LuneL(u"{0} 天"_s, days), .days = days, .checked = days == current});
    return items;
}

QString IdleProjectDetailModel::thresholdTitle() const
{
    return LuneL(u"闲置判定 {0} 天"_s,
                 m_store ? m_store->state().page<ContinuityIntents>().idleThresholdDays : 0);
}

// current() returns a copy, so the project passed on does not depend on the state staying
// unchanged during the store's call.
void IdleProjectDetailModel::resume()
{
    if (const auto shown = current(); shown && canResume())
        m_store->idleProjects().resumeIdleProject(*shown);
}

void IdleProjectDetailModel::snooze(int days)
{
    if (const auto shown = current(); shown && canDecide())
        m_store->idleProjects().snoozeIdleProject(*shown, days);
}

void IdleProjectDetailModel::drop()
{
    // The store's call takes a list, so the single project is wrapped in one.
    if (const auto shown = current(); shown && canDecide())
        m_store->idleProjects().dropIdleProjects({*shown});
}

void IdleProjectDetailModel::openSession(const QString& id)
{
    if (m_store)
        m_store->idleProjects().openSession(id);
}

void IdleProjectDetailModel::setThreshold(int days)
{
    if (canDecide())
        m_store->idleProjects().setIdleThreshold(days);
}

} // namespace ferrolune
