#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQmlIntegration>
#include <optional>

namespace ferrolune {

// What the page area loads for one page, in one value so the file and its inputs change
// together.
struct WorkbenchPageView
{
    Q_GADGET
    QML_VALUE_TYPE(workbenchPageView)
    // The view's file; empty for the placeholder.
    Q_PROPERTY(QUrl file MEMBER file)
    // The view's properties by name, each with the name of the page area's input it is given: a
    // table of names, which the loader walks.
    Q_PROPERTY(QVariantMap inputs MEMBER inputs)

public:
    QUrl file;
    QVariantMap inputs;

    friend bool operator==(const WorkbenchPageView&, const WorkbenchPageView&) = default;
};

// What the workbench shows for one page area (or the settings sheet): a QML view in its own
// module, created with the page area's inputs it names; none for a page not built yet.
struct WorkbenchPageEntry
{
    QString area;
    // The view's QML module ("Ferrolune.Workbench") and type ("BoardView"); both empty while the
    // page shows its placeholder.
    QString module;
    QString type;
    // The view's properties, each given the page area's input named here ("store", "model",
    // "host", "servers", "actions", "views"). The view is shown once every input is there.
    QVariantMap inputs;

    // The view's file in the module's resources; empty for the placeholder.
    QUrl viewUrl() const;
    // What the page area loads: viewUrl() and inputs.
    WorkbenchPageView view() const;

    friend bool operator==(const WorkbenchPageEntry&, const WorkbenchPageEntry&) = default;
};

// The rows of the workbench's own views, made from the routing table (WorkbenchRoutes). The
// application's table (WorkbenchPageTable, filled by the shell) fills the routes' slots with the
// views of the modules above the workbench.
class WorkbenchPages final
{
public:
    // The area of the settings sheet.
    static inline const QString settingsArea = QStringLiteral("settings");

    static const QList<WorkbenchPageEntry>& entries();
    // The entry of `area`; none for an area these rows do not hold.
    static std::optional<WorkbenchPageEntry> entry(const QString& area) { return entryIn(entries(), area); }
    static std::optional<WorkbenchPageEntry> entryIn(const QList<WorkbenchPageEntry>& rows,
                                                     const QString& area);
};

} // namespace ferrolune
