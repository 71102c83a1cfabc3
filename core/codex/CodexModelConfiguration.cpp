/*
 * Accepts or rejects a reported model name as a whole, never shortening it. The JSON overload only
 * unwraps the string, so both entry points apply the same text rules.
 */
#include "core/codex/CodexModelConfiguration.h"

#include "core/sessions/common/SessionText.h"

#include <nlohmann/json.hpp>

namespace ferrolune {

std::optional<CodexModelConfiguration> CodexModelConfiguration::make(const nlohmann::json* value,
                                                                     Instant readAt)
{
    // This test must come first, because get_ref throws for a value of another type.
    if (value == nullptr || !value->is_string())
        return std::nullopt;
    return make(QString::fromStdString(value->get_ref<const std::string&>()), readAt);
}

std::optional<CodexModelConfiguration> CodexModelConfiguration::make(const QString& text, Instant readAt)
{
    // Trimming only decides blankness: the model keeps its surrounding spaces.
    if (text.trimmed().isEmpty() || SessionText::characterCount(text) > 128 ||
        SessionText::holdsControlOrFormat(text))
        return std::nullopt;
    return CodexModelConfiguration{text, readAt};
}

} // namespace ferrolune
