#include "core/localization/LuneL.h"
#include "core/usage/AccountUsageReader.h"
#include "core/usage/AccountUsageValues.h"

#include <algorithm>
#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

using Values = AccountUsageValues;

QuotaWindow window(QString id, QString label, double percent, std::optional<Instant> resetsAt)
{
    QuotaWindow result;
    result.id = std::move(id);
    result.label = std::move(label);
    result.usedPercent = std::min(percent, 100.0);
    result.resetsAt = resetsAt;
    return result;
}

// used ÷ limit as a capped percentage; the limit must be positive.
double listPercent(const Json& source)
{
    const auto limit = Values::number(Values::member(source, "limit"));
    const auto used = Values::number(Values::member(source, "used"));
    if (!limit || !used || *limit <= 0)
        Values::refuse();
    return *used / *limit * 100;
}

QList<QuotaWindow> keyedWindows(const Json& usages)
{
    if (!usages.is_object())
        Values::refuse();
    struct Key
    {
        const char* name;
        QString id;
        QString label;
    };
    const std::array<Key, 4> keys{{
        {"limit_5h", u"kimi-5h"_s, LuneL(u"5 小时额度"_s)},
        {"limit_7d", u"kimi-week"_s, LuneL(u"每周额度"_s)},
        {"limit_month_total", u"kimi-month-total"_s, LuneL(u"每月总额度"_s)},
        {"limit_month_code", u"kimi-month-code"_s, LuneL(u"每月编程额度"_s)},
    }};
    QList<QuotaWindow> windows;
    for (const Key& key : keys) {
        const Json* entry = Values::member(usages, key.name);
        if (!entry)
            continue;
        if (!entry->is_object())
            Values::refuse();
        const auto ratio = Values::number(Values::member(*entry, "used_ratio"));
        if (!ratio)
            Values::refuse();
        const Json* reset = Values::member(*entry, "reset_time");
        const auto resetsAt = Values::parseDate(reset);
        const bool blank = !reset || reset->is_null() ||
                           (reset->is_string() && reset->get_ref<const std::string&>().empty());
        if (!blank && !resetsAt)
            Values::refuse();
        windows.append(window(key.id, key.label, *ratio * 100, resetsAt));
    }
    return windows;
}

QString limitLabel(double duration, const std::string& unit)
{
    static const std::array<std::pair<const char*, const char16_t*>, 4> units{{
        {"TIME_UNIT_MINUTE", u"分钟"},
        {"TIME_UNIT_HOUR", u"小时"},
        {"TIME_UNIT_DAY", u"天"},
        {"TIME_UNIT_WEEK", u"周"},
    }};
    const auto found =
        std::find_if(units.begin(), units.end(), [&](const auto& item) { return unit == item.first; });
    if (found == units.end())
        Values::refuse();
    const auto whole = static_cast<long long>(std::trunc(duration));
    if (unit == "TIME_UNIT_MINUTE" && std::fmod(duration, 60.0) == 0)
        return LuneL(u"{0} 小时额度"_s, QString::number(whole / 60));
    return LuneL(u"{0} {1}额度"_s, QString::number(whole), LuneL(QString::fromUtf16(found->second)));
}

QuotaWindow limitWindow(const Json& element, qsizetype position)
{
    const Json* detail = Values::member(element, "detail");
    const Json* span = Values::member(element, "window");
    if (element.empty() || !detail || !detail->is_object() || !span || !span->is_object())
        Values::refuse();
    const auto duration = Values::number(Values::member(*span, "duration"));
    const Json* unit = Values::member(*span, "timeUnit");
    if (!duration || *duration <= 0 || *duration >= 100000 || !unit || !unit->is_string())
        Values::refuse();
    const QString label = limitLabel(*duration, unit->get_ref<const std::string&>());
    const double percent = listPercent(*detail);
    return window(u"kimi-limit-"_s + QString::number(position), label, percent,
                  Values::parseDate(Values::member(*detail, "resetTime")));
}

QList<QuotaWindow> listWindows(const Json& document)
{
    QList<QuotaWindow> windows;
    const Json* usage = Values::member(document, "usage");
    if (usage && usage->is_object())
        windows.append(window(u"kimi-week"_s, LuneL(u"每周额度"_s), listPercent(*usage),
                              Values::parseDate(Values::member(*usage, "resetTime"))));
    const Json* limits = Values::member(document, "limits");
    const bool objects =
        limits && limits->is_array() &&
        std::all_of(limits->begin(), limits->end(), [](const Json& item) { return item.is_object(); });
    if (objects) {
        qsizetype position = 0;
        for (const Json& element : *limits)
            windows.append(limitWindow(element, position++));
    }
    return windows;
}

} // namespace

UsageSnapshot AccountUsageReader::parseKimiCode(const QByteArray& body, Instant now)
{
    const Json document = Values::object(body);
    const Json* usages = Values::member(document, "usages");
    QList<QuotaWindow> windows = usages ? keyedWindows(*usages) : listWindows(document);
    if (windows.isEmpty())
        Values::refuse();
    UsageSnapshot snapshot;
    snapshot.provider = AgentProvider::kimiCode;
    snapshot.accountLabel = LuneL(u"Kimi Code 订阅额度"_s);
    snapshot.windows = std::move(windows);
    snapshot.updatedAt = now;
    return snapshot;
}

} // namespace ferrolune
