#pragma once

#include "app/panel/PanelTone.h"
#include "app/store/LuneUIConfiguration.h"
#include "core/panel/AgentPanelOverview.h"

#include <QString>

namespace ferrolune {

// The usage page of the opened panel: a card per running agent with a usage snapshot, then a
// line per running agent without one.
struct UsageSummary
{
    struct Bar
    {
        // 0 to 1 of the block's width; nothing without a finite used share.
        std::optional<double> fill;
        PanelTone tone;

        friend bool operator==(const Bar&, const Bar&) = default;
    };

    struct Window
    {
        QString id;
        QString label;
        QString valueText;
        std::optional<Instant> resetsAt;
        Bar bar;

        friend bool operator==(const Window&, const Window&) = default;
    };

    struct Card
    {
        QString provider;
        QString name;
        QList<Window> windows;

        friend bool operator==(const Card&, const Card&) = default;
    };

    struct Line
    {
        QString provider;
        QString name;
        QString quotaText;

        friend bool operator==(const Line&, const Line&) = default;
    };

    bool empty = true;
    // What the empty page says: that no agent runs, and whether any is connected at all.
    QString emptyTitle;
    bool offersConnect = true;
    QList<Card> cards;
    QList<Line> lines;
    QString caption;

    static UsageSummary make(const QList<AgentPanelOverview>& visibleProviders, bool showingDemoData,
                             int connectedAgents, const LuneUIConfiguration& ui, bool dark);
    // The bar of a window: its length follows the setting, its colour the remaining share alone.
    static Bar bar(std::optional<double> usedPercent, bool remaining, bool dark);

    friend bool operator==(const UsageSummary&, const UsageSummary&) = default;
};

} // namespace ferrolune
