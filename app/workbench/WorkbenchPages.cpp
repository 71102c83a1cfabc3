/*
 * Turns routing rows into page entries and entries into the file and inputs the page area loads;
 * lookups by area are linear and take the first match.
 */
#include "app/workbench/WorkbenchPages.h"

#include "app/workbench/WorkbenchRoutes.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

const QString workbenchModule = u"Ferrolune.Workbench"_s;

} // namespace

QUrl WorkbenchPageEntry::viewUrl() const
{
    if (module.isEmpty() || type.isEmpty())
        return {};
    // replace() edits in place, so it works on a copy of the module: "Ferrolune.Workbench" with
    // "BoardView" gives qrc:/qt/qml/Ferrolune/Workbench/BoardView.qml.
    return QUrl(u"qrc:/qt/qml/"_s + QString(module).replace(u'.', u'/') + u'/' + type + u".qml"_s);
}

WorkbenchPageView WorkbenchPageEntry::view() const
{
    return {viewUrl(), inputs};
}

const QList<WorkbenchPageEntry>& WorkbenchPages::entries()
{
    // Built on the first call and kept, so the returned reference stays valid for later callers.
    static const QList<WorkbenchPageEntry> table = [] {
        QList<WorkbenchPageEntry> own;
        for (const WorkbenchRoute& route : WorkbenchRoutes::rows()) {
            if (!route.view.isEmpty())
                own.append({route.area, workbenchModule, route.view, route.inputs});
        }
        return own;
    }();
    return table;
}

std::optional<WorkbenchPageEntry> WorkbenchPages::entryIn(const QList<WorkbenchPageEntry>& rows,
                                                          const QString& area)
{
    for (const WorkbenchPageEntry& candidate : rows) {
        if (candidate.area == area)
            return candidate;
    }
    return std::nullopt;
}

} // namespace ferrolune
