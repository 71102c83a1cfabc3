#pragma once

#include "core/model/AgentProvider.h"
#include "hooksupport/Instant.h"

#include <QString>
#include <cstdint>

namespace ferrolune {

// One daily token value of one provider: a vertex or bar of the usage trend.
struct UsageHistoryPoint
{
    Instant date = 0;
    AgentProvider provider;
    std::int64_t tokens = 0;

    // "<provider>-<Unix seconds with a fractional part>": equal for one provider on one date.
    QString id() const;

    friend bool operator==(const UsageHistoryPoint&, const UsageHistoryPoint&) = default;
};

} // namespace ferrolune
