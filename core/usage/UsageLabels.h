#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace ferrolune {

// The colour of a quota bar by what is left; the views map it onto their palette.
enum class UsageBarTint
{
    secondary,
    red,
    amber,
    mint
};

// The short texts and colour rules of the usage page's cards and trend.
class UsageLabels final
{
public:
    // "999", "1.5 K", "2.50 M": full stops whatever the language; negative counts read 0.
    static QString tokenLabel(std::int64_t tokens);
    // By the share left (100 − usedPercent), whichever of left or used a row shows.
    static UsageBarTint barTint(std::optional<double> usedPercent);
};

} // namespace ferrolune
