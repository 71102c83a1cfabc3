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
    // The title's type: 12 pixels, medium weight.
    static constexpr int titleSize = 12;

    // Usage, then activity, then pick up later; the board is never offered.
    static QList<WorkbenchPage> dockPages(const std::set<LuneFeature>& enabled);
    static QList<Button> buttons(const std::set<LuneFeature>& enabled);
    // 89, or wider where the longest title beside its symbol needs it in the application's
    // font: every title keeps the same size and the buttons the same width.
    static double buttonWidthFor(const QList<Button>& buttons);
    // 328 with three pages of 89, 92 less for each page missing.
    static double width(qsizetype pageCount, double pageWidth = buttonWidth);
    // The bar the enabled features give.
    static double width(const std::set<LuneFeature>& enabled);
};

} // namespace ferrolune
