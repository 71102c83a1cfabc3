#pragma once

#include "core/json/JsonEnum.h"
#include "core/json/JsonRecord.h"

#include <array>

namespace ferrolune {

// One step of a session's plan.
struct PlanStep
{
    enum class State
    {
        pending,
        running,
        done
    };

    QString id;
    QString title;
    State state = State::pending;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("id", self.id);
        field("title", self.title);
        field("state", self.state);
    }

    friend bool operator==(const PlanStep&, const PlanStep&) = default;
};

template <> struct EnumNames<PlanStep::State>
{
    static constexpr std::array<std::string_view, 3> names{"pending", "running", "done"};
};

} // namespace ferrolune
