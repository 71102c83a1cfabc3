#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace ferrolune {

// What the workbench shows for one page area (or the settings sheet): a view of its own,
// loaded with the workbench's store, or a slot filled by the window around it.
struct WorkbenchPageEntry
{
    enum class Kind
    {
        // A QML view of the workbench's module, given the store.
        view,
        // A component the window around the page area fills: the shell's pages backed by a
        // service of their own, or the workbench's own notice that every feature is off.
        slot,
        // The placeholder of a page not built yet.
        pending
    };

    QString area;
    Kind kind = Kind::pending;
    // The view's QML file (view) or the slot's name (slot).
    QString target;

    QUrl viewUrl() const;

    friend bool operator==(const WorkbenchPageEntry&, const WorkbenchPageEntry&) = default;
};

// The one table from page areas to their views. A page that lands changes its own entry.
class WorkbenchPages final
{
public:
    // The area of the settings sheet.
    static inline const QString settingsArea = QStringLiteral("settings");

    static const QList<WorkbenchPageEntry>& entries();
    // The entry of `area`; none for an area the table does not know.
    static std::optional<WorkbenchPageEntry> entry(const QString& area);
};

} // namespace ferrolune
