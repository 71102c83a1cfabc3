#pragma once

#include "core/json/JsonRecord.h"
#include "hooksupport/Instant.h"

#include <optional>

namespace ferrolune {

// One usage limit of an account (a five-hour window, a weekly limit, a credit pool)
// with the texts the views print for it.
struct QuotaWindow
{
    QString id;
    QString label;
    std::optional<double> usedPercent; // nominally 0 to 100, kept as given
    std::optional<Instant> resetsAt;
    std::optional<double> remainingAmount;
    std::optional<double> totalAmount;
    std::optional<QString> amountUnit;

    // 100 − usedPercent limited to 0…100; nothing when usedPercent is absent or not finite.
    std::optional<double> remainingPercent() const;
    // The amount left (or used) with its unit in the current locale ("1,234.57 credits").
    std::optional<QString> amountText(bool remaining) const;
    // The amount text, else a whole percentage ("38%"), else the localized "unknown".
    QString valueText(bool remaining) const;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("id", self.id);
        field("label", self.label);
        field("usedPercent", self.usedPercent);
        field("resetsAt", self.resetsAt);
        field("remainingAmount", self.remainingAmount);
        field("totalAmount", self.totalAmount);
        field("amountUnit", self.amountUnit);
    }

    friend bool operator==(const QuotaWindow&, const QuotaWindow&) = default;
};

} // namespace ferrolune
