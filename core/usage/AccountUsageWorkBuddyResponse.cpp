#include "core/localization/LuneL.h"
#include "core/usage/AccountUsageReader.h"
#include "core/usage/AccountUsageValues.h"

#include <QSet>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

using Values = AccountUsageValues;

double required(const Json& object, const char* key)
{
    const auto value = Values::number(Values::member(object, key));
    if (!value)
        Values::refuse();
    return *value;
}

bool isArrayOfObjects(const Json* value)
{
    return value && value->is_array() &&
           std::all_of(value->begin(), value->end(), [](const Json& item) { return item.is_object(); });
}

std::optional<double> usedPercent(double used, double total)
{
    if (total <= 0)
        return std::nullopt;
    return std::clamp(used / total * 100, 0.0, 100.0);
}

QuotaWindow personalWindow(const Json& packages)
{
    QSet<QString> codes;
    double total = 0;
    double remaining = 0;
    for (const Json& package : packages) {
        if (package.empty())
            Values::refuse();
        const Json* code = Values::member(package, "PackageCode");
        if (!code || !code->is_string() || code->get_ref<const std::string&>().empty())
            Values::refuse();
        const QString codeText = QString::fromStdString(code->get<std::string>());
        if (codes.contains(codeText))
            Values::refuse();
        codes.insert(codeText);
        const double packageTotal = required(package, "CycleTotalCapacity");
        const double packageRemaining = required(package, "CycleRemainCapacity");
        const Json* unit = Values::member(package, "CapacityUnit");
        if (packageRemaining > packageTotal + 0.000001 || !unit || !unit->is_string() ||
            unit->get_ref<const std::string&>() != "credits")
            Values::refuse();
        total += packageTotal;
        remaining += packageRemaining;
    }
    QuotaWindow window;
    window.id = u"workbuddy-credits"_s;
    window.label = LuneL(u"积分余额"_s);
    // Within the tolerance the remainder may pass the total a little; never below 0 % used.
    window.usedPercent = usedPercent(total - remaining, total);
    window.remainingAmount = remaining;
    window.totalAmount = total;
    window.amountUnit = LuneL(u"积分"_s);
    return window;
}

QuotaWindow enterpriseWindow(const Json& data)
{
    const Json* nested = Values::member(data, "data");
    const Json& source = nested && nested->is_object() ? *nested : data;
    const double limit = required(source, "limitNum");
    const double credit = required(source, "credit");
    if (credit > limit)
        Values::refuse();
    QuotaWindow window;
    window.id = u"workbuddy-credits"_s;
    window.label = LuneL(u"企业积分"_s);
    window.usedPercent = usedPercent(credit, limit);
    window.resetsAt = Values::parseDate(Values::member(source, "cycleResetTime"));
    window.remainingAmount = limit - credit;
    window.totalAmount = limit;
    window.amountUnit = LuneL(u"积分"_s);
    return window;
}

} // namespace

UsageSnapshot AccountUsageReader::parseWorkBuddy(const QByteArray& body, Instant now)
{
    const Json document = Values::object(body);
    const auto code = Values::number(Values::member(document, "code"));
    if (!code || *code != 0)
        Values::refuse();
    const Json* data = Values::member(document, "data");
    if (!data || !data->is_object())
        Values::refuse();
    const Json* packages = Values::member(*data, "Packages");

    UsageSnapshot snapshot;
    snapshot.provider = AgentProvider::workBuddy;
    snapshot.accountLabel = LuneL(u"当前 WorkBuddy 账户"_s);
    snapshot.windows.append(isArrayOfObjects(packages) ? personalWindow(*packages) : enterpriseWindow(*data));
    snapshot.updatedAt = now;
    return snapshot;
}

} // namespace ferrolune
