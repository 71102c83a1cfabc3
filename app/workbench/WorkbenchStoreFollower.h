#pragma once

#include "app/workbench/WorkbenchStore.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>

namespace ferrolune {

// The state of the page whose intents are `Page`, as a part a model can show.
template <typename Page> const typename Page::State& pageState(const WorkbenchState& state)
{
    return state.page<Page>();
}

// The parts of the state a model shows, as one value to compare: fields of the state and page
// states, `parts<&WorkbenchState::settings, &pageState<UsageIntents>>`.
template <auto... Parts>
inline constexpr auto parts =
    [](const WorkbenchState& state) { return std::make_tuple(std::invoke(Parts, state)...); };

// Moves `model` from the store it follows to `next`; false when `next` is already followed.
// `part` picks what the model shows of a published state; `onChange` runs only when that part
// differs from the one it last saw, with the new part when it takes one.
template <typename Model, typename Part, typename OnChange>
bool followStore(Model* model, QPointer<WorkbenchStore>& current, WorkbenchStore* next, Part part,
                 OnChange onChange)
{
    if (current == next)
        return false;
    if (current)
        QObject::disconnect(current, &WorkbenchStore::stateChanged, model, nullptr);
    current = next;
    if (!current)
        return true;
    using Shown = std::decay_t<std::invoke_result_t<Part, const WorkbenchState&>>;
    auto last = std::make_shared<Shown>(std::invoke(part, next->state()));
    QObject::connect(next, &WorkbenchStore::stateChanged, model, [model, next, part, onChange, last] {
        Shown shown = std::invoke(part, next->state());
        if (shown == *last)
            return;
        *last = std::move(shown);
        if constexpr (std::is_invocable_v<OnChange, Model*, const Shown&>)
            std::invoke(onChange, model, *last);
        else
            std::invoke(onChange, model);
    });
    return true;
}

} // namespace ferrolune
