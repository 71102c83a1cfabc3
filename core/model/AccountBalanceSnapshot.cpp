/*
 * Formats the balances of a provider account as one line and decides whether a snapshot is
 * plausible enough to show at a given time.
 */
#include "core/model/AccountBalanceSnapshot.h"

#include "core/model/FutureTolerance.h"

#include <QSet>
#include <QStringList>
#include <cmath>

using namespace Qt::StringLiterals;

namespace ferrolune {

QString AccountBalanceSnapshot::valueText() const
{
    QStringList pieces;
    for (const Amount& amount : amounts)
        pieces.append(amount.currency + u' ' + amount.value.toString());
    return pieces.join(u" · "_s);
}

bool AccountBalanceSnapshot::isValid(Instant now) const
{
    if (amounts.isEmpty() || amounts.size() > maximumAmounts)
        return false;
    QSet<QString> currencies;
    for (const Amount& amount : amounts)
        currencies.insert(amount.currency);
    // The set drops repeats, so two CNY amounts leave one currency against two amounts and are
    // refused.
    if (currencies.size() != amounts.size())
        return false;
    // A Decimal is always a finite number, so no amount can be NaN or infinite.
    for (const Amount& amount : amounts) {
        if (amount.currency != u"CNY" && amount.currency != u"USD")
            return false;
    }
    // The upper bound alone would let minus infinity through, hence the separate finite check.
    return std::isfinite(unixFromInstant(updatedAt)) && updatedAt <= now + futureTolerance;
}

} // namespace ferrolune
