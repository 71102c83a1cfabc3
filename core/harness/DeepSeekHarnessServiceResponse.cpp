#include "core/harness/DeepSeekHarnessServiceResponse.h"

namespace ferrolune {

std::optional<QString> DeepSeekHarnessServiceResponse::header(QStringView name) const
{
    std::optional<QString> found;
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (found)
            return std::nullopt;
        found = value;
    }
    return found;
}

} // namespace ferrolune
