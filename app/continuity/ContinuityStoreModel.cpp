#include "app/continuity/ContinuityStoreModel.h"

#include "app/workbench/WorkbenchStoreFollower.h"
#include "core/localization/LuneLocalization.h"

namespace ferrolune {

ContinuityStoreModel::ContinuityStoreModel(QObject* parent) : QObject(parent)
{
    connect(&LuneLocalization::shared(), &LuneLocalization::languageDidChange, this, [this] { refresh(); });
}

void ContinuityStoreModel::setStore(WorkbenchStore* store)
{
    // The page's records, idle projects and reminders, the sessions they open, and the footer.
    if (!followStore(this, m_store, store,
                     parts<&pageState<ContinuityIntents>, &WorkbenchState::detail, &WorkbenchState::sessions,
                           &WorkbenchState::settings, &WorkbenchState::window>,
                     &ContinuityStoreModel::refresh))
        return;
    // Released once the old store is no longer heard: ending a watch publishes.
    releaseStore();
    refresh();
    Q_EMIT storeChanged();
}

void ContinuityStoreModel::refresh()
{
    Q_EMIT changed();
}

std::optional<ContinuityRecord> ContinuityStoreModel::visibleRecord(const QString& id,
                                                                    std::optional<bool> demo) const
{
    if (!m_store || id.isEmpty())
        return std::nullopt;
    for (const ContinuityRecord& record : m_store->state().detail.visibleRecords) {
        if (record.id == id && (!demo || record.isDemo == *demo))
            return record;
    }
    return std::nullopt;
}

} // namespace ferrolune
