#pragma once

#include "app/workbench/ConnectionsIntents.h"
#include "core/model/AgentRegion.h"
#include "core/model/ConversationImportFormat.h"

#include <QList>
#include <QString>
#include <optional>

namespace ferrolune {

// The connections page's grid: which catalog agents it shows and in how many columns. Pure.
class ConnectionsPage
{
public:
    ConnectionsPage() = delete;

    struct Filter
    {
        QString search;
        // Nothing for every region.
        std::optional<AgentRegion> region;
        bool detectedOnly = true;
    };

    // The search text lowercased, without any whitespace.
    static QString normalized(const QString& text);
    // Whether the agent was found on this computer, as its card says: the one decision the
    // count, the order and the "found only" filter read.
    static bool detected(const ConnectionsIntents::State& state, const AgentProvider& provider);
    // The catalog agents found on this computer.
    static int detectedCount(const ConnectionsIntents::State& state);
    // Catalog agents that pass the region, detection (or an enabled connection) and search
    // filters; detected ones first, each group in catalog order.
    static QList<AgentProvider> visibleSources(const ConnectionsIntents::State& state, const Filter& filter);
    // Columns of at least 245 points with 12 between them.
    static int columns(double width);
    // The selected agent once the import format became `format`: kept when it offers the format
    // or is no catalog agent, else the first catalog agent offering it (nothing when none does).
    static std::optional<AgentProvider> providerForImportFormat(const std::optional<AgentProvider>& selected,
                                                                ConversationImportFormat format);
};

} // namespace ferrolune
