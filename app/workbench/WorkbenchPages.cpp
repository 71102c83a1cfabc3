#include "app/workbench/WorkbenchPages.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

const QString workbenchModule = u"Ferrolune.Workbench"_s;
const QVariantMap store{{u"store"_s, u"store"_s}};

} // namespace

QUrl WorkbenchPageEntry::viewUrl() const
{
    if (module.isEmpty() || type.isEmpty())
        return {};
    return QUrl(u"qrc:/qt/qml/"_s + QString(module).replace(u'.', u'/') + u'/' + type + u".qml"_s);
}

WorkbenchPageView WorkbenchPageEntry::view() const
{
    return {viewUrl(), inputs};
}

const QList<WorkbenchPageEntry>& WorkbenchPages::entries()
{
    static const QList<WorkbenchPageEntry> table{
        {u"sessions"_s, workbenchModule, u"SessionWorkspaceView"_s, store},
        {u"routes"_s, workbenchModule, u"QuickRoutesView"_s, store},
        {u"kanban"_s, workbenchModule, u"BoardView"_s, store},
        {u"popout"_s, workbenchModule, u"LunePopoutChooser"_s, store},
        {u"disabled"_s, workbenchModule, u"DisabledFeaturesPage"_s, {{u"model"_s, u"model"_s}}},
    };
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
