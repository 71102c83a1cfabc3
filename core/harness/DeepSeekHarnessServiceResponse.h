#pragma once

#include "core/network/BoundedHttpResponse.h"

#include <QString>
#include <optional>

namespace ferrolune {

// One answer of the dsh web service as the transport hands it over.
struct DeepSeekHarnessServiceResponse : BoundedHttpResponse
{
    // The value of the one header named `name` (any case); nothing when none or several match.
    std::optional<QString> header(QStringView name) const;
};

} // namespace ferrolune
