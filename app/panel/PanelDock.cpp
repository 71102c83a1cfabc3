#include "app/panel/PanelDock.h"

#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace ferrolune {

QList<WorkbenchPage> PanelDock::dockPages(const std::set<LuneFeature>& enabled)
{
    QList<WorkbenchPage> pages;
    if (enabled.contains(LuneFeature::usage))
        pages.append(WorkbenchPage::usage);
    if (enabled.contains(LuneFeature::sessions))
        pages.append(WorkbenchPage::sessions);
    pages.append(WorkbenchPage::continuity);
    return pages;
}

QList<PanelDock::Button> PanelDock::buttons(const std::set<LuneFeature>& enabled)
{
    QList<Button> buttons;
    for (const WorkbenchPage page : dockPages(enabled)) {
        Button button{page, {}, {}, {}};
        switch (page) {
        case WorkbenchPage::usage:
            button.title = LuneLocalization::shared().display(rawValue(page));
            button.symbol = u"chart.bar.xaxis"_s;
            break;
        case WorkbenchPage::sessions:
            button.title = LuneL(u"动态"_s);
            button.symbol = u"bubble.left.and.bubble.right"_s;
            break;
        case WorkbenchPage::continuity:
        case WorkbenchPage::board:
            button.title = LuneLocalization::shared().display(rawValue(page));
            button.symbol = u"bookmark"_s;
            break;
        }
        // "面板动态" reads as one word; English needs the space between.
        const bool chinese = LuneLocalization::shared().resolvedLanguage() == LuneLanguage::simplifiedChinese;
        button.accessibleName = LuneL(u"面板"_s) + (chinese ? QString() : u" "_s) + button.title;
        buttons.append(button);
    }
    return buttons;
}

double PanelDock::buttonWidthFor(const QList<Button>& buttons)
{
    // Fonts need the application object; without one nothing is drawn either.
    if (!qGuiApp)
        return buttonWidth;
    QFont font = QGuiApplication::font();
    font.setPixelSize(titleSize);
    font.setWeight(QFont::Medium);
    const QFontMetricsF metrics(font);
    double widest = 0;
    for (const Button& button : buttons)
        widest = std::max(widest, metrics.horizontalAdvance(button.title));
    // The 13-point symbol, 5 beside it and 4 on either side.
    return std::max(buttonWidth, std::ceil(widest) + 13 + 5 + 8);
}

double PanelDock::width(qsizetype pageCount, double pageWidth)
{
    // Content of the page buttons, the 7-point divider and the open button, 3 between each of
    // them, 5 on either side.
    const auto pages = static_cast<double>(pageCount);
    return pages * pageWidth + 7 + openWidth + (pages + 1) * 3 + 10;
}

double PanelDock::width(const std::set<LuneFeature>& enabled)
{
    const QList<Button> shown = buttons(enabled);
    return width(shown.size(), buttonWidthFor(shown));
}

} // namespace ferrolune
