#pragma once

#include "app/workbench/WorkbenchPageTable.h"

namespace ferrolune {

// The application's page table: the workbench's own views and the pages of the modules above
// it, each named by its QML module and type and created by the page area at run time.
// The base is named in full: qmltyperegistrar looks the base class up by its qualified name.
class ApplicationPages : public ferrolune::WorkbenchPageTable
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ApplicationPages(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ApplicationPages)

    // The rows this table adds to the workbench's own.
    static const QList<WorkbenchPageEntry>& rows();
};

} // namespace ferrolune
