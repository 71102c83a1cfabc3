#include "app/continuity/ContinuityStoreModel.h"

#include "core/localization/LuneLocalization.h"

namespace ferrolune {

ContinuityStoreModel::ContinuityStoreModel(QObject* parent) : QObject(parent)
{
    connect(&LuneLocalization::shared(), &LuneLocalization::languageDidChange, this, [this] { refresh(); });
}

void ContinuityStoreModel::setStore(WorkbenchStore* store)
{
    if (m_store == store)
        return;
    if (m_store)
        m_store->disconnect(this);
    releaseStore();
    m_store = store;
    if (m_store)
        connect(m_store, &WorkbenchStore::stateChanged, this, [this] { refresh(); });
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
