#pragma once

#include <map>
#include <memory>
#include <typeindex>
#include <typeinfo>

namespace ferrolune {

// The states of the pages that read the workbench state, each kept under its page's intents type
// (`Page::State`, declared beside the intents). A page's part fills its own, so a new page adds
// no field to WorkbenchState. Copies share each state until one of them changes it.
class WorkbenchPageStates
{
public:
    // The state of `Page`; its default while no part filled it.
    template <typename Page> const typename Page::State& get() const
    {
        using State = typename Page::State;
        const auto found = m_states.find(std::type_index(typeid(Page)));
        if (found == m_states.end()) {
            static const State empty{};
            return empty;
        }
        return static_cast<const Holder<State>&>(*found->second).value;
    }

    // The same, to change; a state another copy shares is copied first.
    template <typename Page> typename Page::State& edit()
    {
        using State = typename Page::State;
        std::shared_ptr<Value>& slot = m_states[std::type_index(typeid(Page))];
        if (!slot)
            slot = std::make_shared<Holder<State>>();
        else if (slot.use_count() > 1)
            slot = std::make_shared<Holder<State>>(static_cast<const Holder<State>&>(*slot).value);
        return static_cast<Holder<State>&>(*slot).value;
    }

    // A state missing on one side equals its default on the other.
    friend bool operator==(const WorkbenchPageStates& left, const WorkbenchPageStates& right);

private:
    class Value
    {
    public:
        virtual ~Value() = default;
        virtual bool equals(const Value& other) const = 0;
        virtual bool isDefault() const = 0;
    };

    template <typename State> class Holder final : public Value
    {
    public:
        Holder() = default;
        explicit Holder(State state) : value(std::move(state)) {}

        bool equals(const Value& other) const override
        {
            return value == static_cast<const Holder&>(other).value;
        }
        bool isDefault() const override { return value == State{}; }

        State value{};
    };

    std::map<std::type_index, std::shared_ptr<Value>> m_states;
};

} // namespace ferrolune
