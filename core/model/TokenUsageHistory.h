#pragma once

#include "core/model/DailyTokenUsage.h"

#include <QList>

namespace ferrolune {

// The per-day token use of one account, with how far the scan behind it has come.
struct TokenUsageHistory
{
    QList<DailyTokenUsage> days;
    Instant updatedAt = 0;
    bool isScanning = false;
    bool isPartial = false;
    std::int64_t filesCompleted = 0;
    std::int64_t filesTotal = 0;
    bool cacheUnavailable = false;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("days", self.days);
        field("updatedAt", self.updatedAt);
        field("isScanning", self.isScanning);
        field("isPartial", self.isPartial);
        field("filesCompleted", self.filesCompleted);
        field("filesTotal", self.filesTotal);
        field("cacheUnavailable", self.cacheUnavailable);
    }

    friend bool operator==(const TokenUsageHistory&, const TokenUsageHistory&) = default;
};

} // namespace ferrolune
