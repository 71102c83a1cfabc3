/*
 * Filters and orders the agent catalog against the connections state and works out the grid's
 * column count. Everything is computed from the arguments and the catalog, so ConnectionsPageModel
 * simply calls again after a change.
 */
#include "app/connections/ConnectionsPage.h"

#include "core/model/AgentCatalog.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace ferrolune {

bool ConnectionsPage::detected(const ConnectionsIntents::State& state, const AgentProvider& provider)
{
    return state.connection(provider).isInstalled;
}

int ConnectionsPage::detectedCount(const ConnectionsIntents::State& state)
{
    const QList<AgentDescriptor>& catalog = AgentCatalog::all();
    return static_cast<int>(
        std::count_if(catalog.cbegin(), catalog.cend(),
                      [&](const AgentDescriptor& agent) { return detected(state, agent.provider); }));
}

QString ConnectionsPage::normalized(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar character : text) {
        // Dropping spaces on both sides lets "Work Buddy" and "workbuddy" match each other.
        if (!character.isSpace())
            kept.append(character);
    }
    return kept.toLower();
}

QList<AgentProvider> ConnectionsPage::visibleSources(const ConnectionsIntents::State& state,
                                                     const Filter& filter)
{
    const QString query = normalized(filter.search);
    QList<AgentProvider> found;
    QList<AgentProvider> others;
    for (const AgentDescriptor& descriptor : AgentCatalog::all()) {
        const AgentProvider& provider = descriptor.provider;
        if (filter.region && descriptor.region != *filter.region)
            continue;
        const bool isDetected = detected(state, provider);
        if (filter.detectedOnly && !isDetected && !state.connection(provider).isEnabled)
            continue;
        // The alias is joined as it stands while the name and the query are normalized, so an
        // alias must be lowercase and without whitespace to be found.
        if (!query.isEmpty() && !(normalized(provider.name()) + descriptor.searchAlias).contains(query))
            continue;
        (isDetected ? found : others).append(provider);
    }
    return found + others;
}

int ConnectionsPage::columns(double width)
{
    // n columns need 245n + 12(n - 1) = 257n - 12 points, hence the added 12. A width of 502 gives
    // 514 / 257 = 2 columns, 501 gives 1, and narrower widths still give 1.
    return std::max(1, static_cast<int>(std::floor((width + 12) / 257)));
}

std::optional<AgentProvider>
ConnectionsPage::providerForImportFormat(const std::optional<AgentProvider>& selected,
                                         ConversationImportFormat format)
{
    if (!selected)
        return selected;
    const QList<AgentDescriptor>& catalog = AgentCatalog::all();
    const auto entry = std::find_if(catalog.cbegin(), catalog.cend(),
                                    [&](const AgentDescriptor& each) { return each.provider == *selected; });
    // An agent outside the catalog has no format list to check, so it is kept like one that offers
    // the format.
    if (entry == catalog.cend() || entry->importFormats.contains(format))
        return selected;
    const auto offering = std::find_if(catalog.cbegin(), catalog.cend(), [&](const AgentDescriptor& each) {
        return each.importFormats.contains(format);
    });
    // With no agent offering the format the selection is dropped, which importFormatChanged stores
    // as an empty provider.
    return offering == catalog.cend() ? std::nullopt : std::optional(offering->provider);
}

} // namespace ferrolune
