#include "core/model/QuotaWindow.h"

#include "core/localization/LuneL.h"
#include "core/localization/LuneLocalization.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

// At most two fraction digits, none for a whole value, with the locale's separators.
QString formatAmount(double value)
{
    const QLocale locale;
    QString text = locale.toString(value, 'f', 2);
    const QString point = locale.decimalPoint();
    if (text.contains(point)) {
        const QString zero = locale.zeroDigit();
        while (text.endsWith(zero))
            text.chop(zero.size());
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text;
}

} // namespace

std::optional<double> QuotaWindow::remainingPercent() const
{
    if (!usedPercent || !std::isfinite(*usedPercent))
        return std::nullopt;
    return std::clamp(100.0 - *usedPercent, 0.0, 100.0);
}

std::optional<QString> QuotaWindow::amountText(bool remaining) const
{
    if (!remainingAmount || !std::isfinite(*remainingAmount) || *remainingAmount < 0 || !amountUnit)
        return std::nullopt;
    double value = *remainingAmount;
    if (!remaining) {
        if (!totalAmount || !std::isfinite(*totalAmount) || *remainingAmount > *totalAmount)
            return std::nullopt;
        value = *totalAmount - *remainingAmount;
    }
    // The unit arrives as data, possibly rendered earlier in the other language.
    return formatAmount(value) + u' ' + LuneLocalization::shared().display(*amountUnit);
}

QString QuotaWindow::valueText(bool remaining) const
{
    if (auto text = amountText(remaining))
        return *text;
    if (const auto left = remainingPercent()) {
        const double shown = remaining ? *left : 100.0 - *left;
        return QString::number(static_cast<long long>(std::round(shown))) + u'%';
    }
    return LuneL(u"未知"_s);
}

} // namespace ferrolune
