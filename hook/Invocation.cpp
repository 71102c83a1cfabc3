/*
 * Turns the argument list into an Invocation in two passes: a loop sorts the options, in whatever
 * order they come, into views, then the collected values are checked together. A broken rule at
 * either stage gives nullopt, never a partly filled result.
 */
#include "hook/Invocation.h"

#include "hooksupport/AgentHookProjection.h"
#include "hooksupport/Uuid.h"

#include <string_view>

namespace ferrolune {

std::optional<Invocation> Invocation::parse(std::span<const char* const> arguments)
{
    if (arguments.empty())
        return std::nullopt;
    // Unset means not seen yet, which keeps a missing option apart from one given an empty value
    // and lets the loop refuse repeats.
    std::optional<std::string_view> root, provider, event, generation;
    bool worker = false;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string_view argument = arguments[index];
        if (argument == "--worker") {
            if (worker)
                return std::nullopt;
            worker = true;
            continue;
        }
        std::optional<std::string_view>* option = argument == "--root"         ? &root
                                                  : argument == "--provider"   ? &provider
                                                  : argument == "--event"      ? &event
                                                  : argument == "--generation" ? &generation
                                                                               : nullptr;
        // The value is always the next argument, even one that looks like an option.
        if (option == nullptr || option->has_value() || index + 1 == arguments.size())
            return std::nullopt;
        *option = arguments[++index];
    }
    if (!root || !provider || !event || !generation)
        return std::nullopt;
    const std::optional<AgentHookProvider> parsedProvider = enumFromRawValue<AgentHookProvider>(*provider);
    // The provider must be known before it is dereferenced for the event check. With `--root
    // --worker`, the root becomes "--worker" and is refused here for lacking the leading slash.
    if (!root->starts_with('/') || !parsedProvider ||
        !AgentHookProjection::acceptsEvent(*parsedProvider, *event) || !Uuid::isValid(*generation))
        return std::nullopt;
    return Invocation{std::string(*root), *parsedProvider, std::string(*event), std::string(*generation),
                      worker};
}

} // namespace ferrolune
