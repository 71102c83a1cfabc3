/*
 * Builds one list of event names per provider at compile time from the provider table, and
 * events() returns a view of the chosen one.
 */
#include "hooksupport/AgentHookProvider.h"

#include "hooksupport/AgentHookProviderTable.h"

#include <utility>

namespace ferrolune {

namespace {
using AgentHookProviderTable::providers;

template <std::size_t provider> constexpr auto eventNamesOf()
{
    constexpr auto rows = providers[provider].events;
    std::array<std::string_view, rows.size()> names{};
    for (std::size_t index = 0; index < rows.size(); ++index)
        names[index] = rows[index].event;
    return names;
}

// Static storage keeps the names alive for the spans that eventLists() makes of them.
template <std::size_t provider> constexpr auto eventNames = eventNamesOf<provider>();

template <std::size_t... provider> constexpr auto eventLists(std::index_sequence<provider...>)
{
    return std::array<std::span<const std::string_view>, sizeof...(provider)>{eventNames<provider>...};
}
} // namespace

std::span<const std::string_view> events(AgentHookProvider provider)
{
    static constexpr auto byProvider = eventLists(std::make_index_sequence<std::size(providers)>{});
    // Indexing by enum value relies on the table's rows standing in declaration order.
    return byProvider[static_cast<std::size_t>(provider)];
}

} // namespace ferrolune
