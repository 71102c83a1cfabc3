#pragma once

#include "hooksupport/TypedError.h"

#include <array>

namespace ferrolune {

// The cases of KimiBudgetError, named KimiBudgetError::Case.
enum class KimiBudgetErrorCase
{
    exhausted,
};

template <> struct EnumNames<KimiBudgetErrorCase>
{
    static constexpr std::array<std::string_view, 1> names{"exhausted"};
};

// A Kimi Code metadata read would take one directory read past its 8 MiB budget.
class KimiBudgetError final : public TypedError<KimiBudgetErrorCase>
{
public:
    KimiBudgetError() noexcept : TypedError(Case::exhausted) {}
};

} // namespace ferrolune
