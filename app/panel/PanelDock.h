#pragma once

#include "app/store/LuneFeature.h"
#include "app/store/WorkbenchPage.h"

#include <QList>
#include <QString>
#include <set>

namespace ferrolune {

// The bar under the opened panel: the panel pages the enabled features allow, and its width.
struct PanelDock
{
    struct Button
    {
        WorkbenchPage page;
        QString title;
        QString symbol;
        QString accessibleName;

        friend bool operator==(const Button&, const Button&) = default;
    };

    static constexpr double buttonWidth = 89;
    static constexpr double openWidth = 32;

    // Usage, then activity, then pick up later; the board is never offered.
    static QList<WorkbenchPage> dockPages(const std::set<LuneFeature>& enabled);
    static QList<Button> buttons(const std::set<LuneFeature>& enabled);
    // 328 with three pages, 92 less for each page missing.
    static double width(qsizetype pageCount);
};

} // namespace ferrolune
