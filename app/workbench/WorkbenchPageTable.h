#pragma once

#include "app/workbench/WorkbenchPages.h"

#include <QObject>
#include <QtQmlIntegration>

namespace ferrolune {

// The page table a workbench shows from: the workbench's own views and the rows of the modules
// above it, which the application (the shell) hands in, so the workbench names none of them.
class WorkbenchPageTable : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application hands in its page table.")

public:
    // The workbench's own rows followed by `rows`.
    explicit WorkbenchPageTable(const QList<WorkbenchPageEntry>& rows, QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(WorkbenchPageTable)

    const QList<WorkbenchPageEntry>& entries() const { return m_entries; }
    // The entry of `area`; none for an area the table does not know.
    std::optional<WorkbenchPageEntry> entry(const QString& area) const;

private:
    QList<WorkbenchPageEntry> m_entries;
};

} // namespace ferrolune
