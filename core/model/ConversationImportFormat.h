#pragma once

#include "core/json/JsonEnum.h"

#include <array>

namespace ferrolune {

// A conversation file format the user may import for an agent.
enum class ConversationImportFormat
{
    portableJSON,
    codexJSONL,
    claudeJSONL
};

template <> struct EnumNames<ConversationImportFormat>
{
    static constexpr std::array<std::string_view, 3> names{"portableJSON", "codexJSONL", "claudeJSONL"};
};

QString label(ConversationImportFormat format);

} // namespace ferrolune
