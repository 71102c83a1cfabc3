#pragma once

#include "app/store/LuneFeature.h"
#include "app/store/WorkbenchPage.h"
#include "app/workbench/WorkbenchPageView.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <optional>
#include <set>

namespace ferrolune {

// One page of the workbench: the area the page area shows it in, what reaches it, the switch
// that gates it, its tab and title, and its view with the inputs it takes. Rows name their
// fields (every field has its empty default).
struct WorkbenchRoute
{
    QString area{};
    // The main pages that show the area; the first is the one its tab and sidebar row stand for.
    QList<WorkbenchPage> pages{};
    std::optional<WorkbenchUtilityPage> utility{};
    // The switch without which the area is not shown; for a feature page also its sidebar row
    // (title and symbol in LuneFeature's table) and its feature route.
    std::optional<LuneFeature> feature{};
    // Its tab in the navigation control, in the table's order: the title key and the symbol.
    QString tabTitle{};
    QString tabSymbol{};
    // The title key of its page; empty for the feature's title, or none without a feature.
    QString titleKey{};
    // The view: a type of a QML module, named by the module's URI ("Ferrolune.Servers"), so the
    // workbench links none of the modules above it; the application links them.
    QString module{};
    QString view{};
    // The view's properties, each given the page area's input named here ("store", "model",
    // "host", or the service of a page backed by one of its own: "servers", "actions", "views").
    // The view is shown once every input is there.
    QVariantMap inputs{};

    // The view's file in its module's resources.
    QUrl viewUrl() const;
};

// The workbench's one routing table, one row per page: the page area, the views it loads, the
// page titles, the tabs and the sidebar's selection are read from it.
class WorkbenchRoutes final
{
public:
    // The area shown while a switched-off page is asked for.
    static inline const QString disabledArea = QStringLiteral("disabled");
    // The area of the settings sheet.
    static inline const QString settingsArea = QStringLiteral("settings");

    static const QList<WorkbenchRoute>& rows();
    // The row of `area`; none for an area the table does not hold.
    static const WorkbenchRoute* route(const QString& area);
    // The row a main page is shown by.
    static const WorkbenchRoute& route(WorkbenchPage page);

    // What the page area shows: a utility page, else an enabled feature route, else the page (the
    // disabled area while its switch is off).
    static QString area(WorkbenchPage page, std::optional<WorkbenchUtilityPage> utility,
                        std::optional<LuneFeature> featureRoute, const std::set<LuneFeature>& enabled);
    // The sidebar entry marked while `area` is shown, named like the area: every row has its
    // entry (a feature's row is named by the feature), but for the switched-off placeholder and
    // the settings sheet, which mark none.
    static QString sidebarEntry(const QString& area);
    // The title of the page shown in `area`, in the interface language; empty when it has none.
    static QString title(const QString& area);
    // What the page area loads for `area`: its view and inputs. The file is empty (the
    // placeholder) for an area without a row and for a view whose module this program lacks.
    static WorkbenchPageView pageView(const QString& area);
};

} // namespace ferrolune
