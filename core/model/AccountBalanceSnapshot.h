#pragma once

#include "core/json/Decimal.h"
#include "core/model/AgentProvider.h"
#include "core/model/FutureTolerance.h"
#include "hooksupport/Instant.h"

#include <QList>

namespace ferrolune {

// The credit balance of one provider account, per currency. Held in memory only.
struct AccountBalanceSnapshot
{
    struct Amount
    {
        QString currency; // "CNY" and "USD" count as valid
        Decimal value;    // exact, and finite by construction

        friend bool operator==(const Amount&, const Amount&) = default;
    };

    static constexpr qsizetype maximumAmounts = 32;

    AgentProvider provider;
    QList<Amount> amounts;
    Instant updatedAt = 0;

    // "CNY 12.5 · USD 3"; not localized.
    QString valueText() const;
    // Plausible enough to show: 1 to 32 amounts of distinct currencies among CNY
    // and USD, read at a finite time no later than `now` plus futureTolerance.
    bool isValid(Instant now) const;

    friend bool operator==(const AccountBalanceSnapshot&, const AccountBalanceSnapshot&) = default;
};

} // namespace ferrolune
