#pragma once

#include "core/json/Decimal.h"
#include "hooksupport/Instant.h"

#include <QList>
#include <QString>

namespace ferrolune {

// The dsh account's balance: wallet and bonus wallet added up per currency.
struct DeepSeekHarnessBalance
{
    struct Wallet
    {
        QString currency; // "CNY" or "USD"
        Decimal amount;

        friend bool operator==(const Wallet&, const Wallet&) = default;
    };

    // One per currency, by currency code ascending.
    QList<Wallet> wallets;
    Instant readAt = 0;

    friend bool operator==(const DeepSeekHarnessBalance&, const DeepSeekHarnessBalance&) = default;
};

} // namespace ferrolune
