/*
 * Exposes the continuity page's state to QML and forwards the user's choices to the store. Each
 * refresh recomputes the rows, the current record id and the pane, keeps them in members and then
 * signals; the remaining getters read the store when asked. The two sheet ids live only in this
 * object, and a refresh leaves them as they are.
 */
#include "app/continuity/ContinuityPageModel.h"

#include "app/continuity/ContinuityPage.h"
#include "core/localization/LuneLocalization.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

ContinuityPageModel::ContinuityPageModel(QObject* parent) : ContinuityStoreModel(parent) {}

void ContinuityPageModel::refresh()
{
    QString currentID;
    if (m_store) {
        const WorkbenchState& state = m_store->state();
        const auto current = ContinuityPage::currentRecord(state);
        currentID = current ? current->id : QString();
        m_records.show(ContinuityPage::listedRecords(state), currentID, m_store->now());
    }
    const bool currentChanged = currentID != m_currentID;
    // derivedPane() reads m_currentID, so the new id must be in place first; otherwise the pane
    // would lag one refresh behind the record.
    m_currentID = currentID;
    const QString pane = derivedPane();
    const bool paneDiffers = pane != m_pane;
    m_pane = pane;
    // Both members are updated before the first signal, so a handler of any of the three already
    // reads the new id and pane. This one goes out on every refresh because the getters behind it
    // keep no earlier value to compare with.
    Q_EMIT changed();
    if (currentChanged)
        Q_EMIT currentRecordIDChanged();
    if (paneDiffers)
        Q_EMIT paneChanged();
}

QString ContinuityPageModel::filter() const
{
    return m_store ? m_store->state().page<ContinuityIntents>().filter : QString();
}

QStringList ContinuityPageModel::filterOptions() const
{
    return ContinuityPage::filterOptions();
}

QStringList ContinuityPageModel::filterLabels() const
{
    QStringList labels;
    for (const QString& option : ContinuityPage::filterOptions())
        labels.append(ContinuityPage::filterLabel(option));
    return labels;
}

bool ContinuityPageModel::idleFilter() const
{
    return filter() == ContinuityPage::idleFilter;
}

QString ContinuityPageModel::headerCount() const
{
    return m_store ? ContinuityPage::headerCount(m_store->state()) : QString();
}

// English gets the wider column. A language change runs refresh(), whose changed() makes bindings
// read the width again.
int ContinuityPageModel::columnWidth() const
{
    return LuneLocalization::shared().resolvedLanguage() == LuneLanguage::english ? 330 : 284;
}

QString ContinuityPageModel::derivedPane() const
{
    if (!m_store)
        return u"empty"_s;
    // Tested before the record id: under the idle filter the record list keeps every visible
    // record, so m_currentID can be set while an idle pane is due.
    if (idleFilter())
        return ContinuityPage::currentIdleProject(m_store->state()) ? u"idle"_s : u"idleEmpty"_s;
    return m_currentID.isEmpty() ? u"empty"_s : u"record"_s;
}

QString ContinuityPageModel::idleEmptyDetail() const
{
    if (!m_store)
        return {};
    const WorkbenchState& state = m_store->state();
    return ContinuityPage::idleEmptyDetail(state.sessions.showingDemoData,
                                           state.page<ContinuityIntents>().idleThresholdDays);
}

QString ContinuityPageModel::reminderError() const
{
    if (!m_store || !m_store->state().page<ContinuityIntents>().reminderError)
        return {};
    return ContinuityPage::reminderErrorText(*m_store->state().page<ContinuityIntents>().reminderError);
}

void ContinuityPageModel::chooseFilter(const QString& option)
{
    if (m_store)
        m_store->continuity().setContinuityFilter(option);
}

void ContinuityPageModel::selectRecord(const QString& id)
{
    if (m_store)
        m_store->continuity().setSelectedRecordID(id);
}

void ContinuityPageModel::reloadReminderInbox()
{
    if (m_store)
        m_store->continuity().reloadReminderInbox();
}

void ContinuityPageModel::editRecord(const QString& id)
{
    // Repeating the open id, or closing a closed sheet, emits nothing.
    if (m_editingID == id)
        return;
    m_editingID = id;
    Q_EMIT sheetsChanged();
}

// Independent of the editing id: setting one does not clear the other, though both announce
// through the same signal.
void ContinuityPageModel::scheduleRecord(const QString& id)
{
    if (m_schedulingID == id)
        return;
    m_schedulingID = id;
    Q_EMIT sheetsChanged();
}

} // namespace ferrolune
