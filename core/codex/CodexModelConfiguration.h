#pragma once

#include "hooksupport/Instant.h"

#include <QString>
#include <nlohmann/json_fwd.hpp>
#include <optional>

namespace ferrolune {

// The model an agent is configured to use, as some source reported it, accepted only when it is
// a short printable text.
struct CodexModelConfiguration
{
    // Exactly as received, surrounding spaces kept.
    QString model;
    Instant readAt = 0;

    // Nothing when `value` is absent, not a string, blank, longer than 128 user-perceived
    // characters or holds a Cc or Cf scalar.
    static std::optional<CodexModelConfiguration> make(const nlohmann::json* value, Instant readAt);
    static std::optional<CodexModelConfiguration> make(const QString& text, Instant readAt);

    friend bool operator==(const CodexModelConfiguration&, const CodexModelConfiguration&) = default;
};

} // namespace ferrolune
