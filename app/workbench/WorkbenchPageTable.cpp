/*
 * Puts the workbench's rows before the application's; lookup takes the first match, so an area in
 * both resolves to the workbench's row.
 */
#include "app/workbench/WorkbenchPageTable.h"

namespace ferrolune {

WorkbenchPageTable::WorkbenchPageTable(const QList<WorkbenchPageEntry>& rows, QObject* parent)
    : QObject(parent), m_entries(WorkbenchPages::entries() + rows)
{}

std::optional<WorkbenchPageEntry> WorkbenchPageTable::entry(const QString& area) const
{
    return WorkbenchPages::entryIn(m_entries, area);
}

} // namespace ferrolune
