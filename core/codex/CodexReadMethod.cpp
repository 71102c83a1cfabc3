/*
 * Translates methods to names and back by position in one table, so the table must keep the order
 * of the enumerators: limits is 2 and gives the third name, "account/rateLimits/read".
 */
#include "core/codex/CodexReadMethod.h"

namespace ferrolune {

QString rawValue(CodexReadMethod method)
{
    // at() throws for a value outside the enum.
    const auto name = codexReadMethodNames.at(static_cast<std::size_t>(method));
    return QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size()));
}

std::optional<CodexReadMethod> codexReadMethod(QStringView text)
{
    for (std::size_t index = 0; index < codexReadMethodNames.size(); ++index) {
        const auto name = codexReadMethodNames[index];
        if (QStringView(name.data(), static_cast<qsizetype>(name.size())) == text)
            return static_cast<CodexReadMethod>(index);
    }
    return std::nullopt;
}

} // namespace ferrolune
