#pragma once

#include "core/json/JsonEnum.h"

#include <array>

namespace ferrolune {

// How a session's or record's content was obtained.
enum class EvidenceKind
{
    userConfirmed,
    agentReported,
    inferred,
    imported
};

template <> struct EnumNames<EvidenceKind>
{
    static constexpr std::array<std::string_view, 4> names{"userConfirmed", "agentReported", "inferred",
                                                           "imported"};
};

// The evidence's text in the interface language.
QString label(EvidenceKind evidence);

} // namespace ferrolune
