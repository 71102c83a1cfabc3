/*
 * Looks the text up among the names in EnumNames<CodexReadMethod>.
 */
#include "core/codex/appserver/CodexReadMethod.h"

namespace ferrolune {

std::optional<CodexReadMethod> codexReadMethod(QStringView text)
{
    return enumFromRawValue<CodexReadMethod>(text);
}

} // namespace ferrolune
