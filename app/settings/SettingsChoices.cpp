#include "app/settings/SettingsChoices.h"

#include "app/store/LuneFeature.h"
#include "core/localization/LuneL.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

SettingsChoice choice(const QString& label, const QVariant& value)
{
    return {.label = label, .value = value};
}

// Plain digits: no grouping, whatever the locale.
QString digits(qint64 number)
{
    return QString::number(number);
}

} // namespace

QList<SettingsFeature> SettingsChoices::features()
{
    QList<SettingsFeature> result;
    for (const LuneFeature feature : allLuneFeatures)
        result.append({QString::fromLatin1(rawValue(feature)), titleKey(feature), symbol(feature)});
    return result;
}

QList<SettingsChoice> SettingsChoices::clock()
{
    return {choice(LuneL(u"自动"_s), u"auto"_s), choice(LuneL(u"12 小时"_s), u"12"_s),
            choice(LuneL(u"24 小时"_s), u"24"_s)};
}

QList<SettingsChoice> SettingsChoices::advanced(const QString& field)
{
    QList<SettingsChoice> result;
    if (field == u"sessionLimit"_s) {
        for (const qint64 count : {25, 50, 100, 250, 500})
            result.append(choice(LuneL(u"{0} 条"_s, digits(count)), count));
    } else if (field == u"messageLimit"_s) {
        for (const qint64 count : {1000, 5000, 20000})
            result.append(choice(LuneL(u"{0} 字符"_s, digits(count)), count));
        result.append(choice(LuneL(u"最大 · 100K 字符"_s), qint64(100000)));
    } else if (field == u"refreshSeconds"_s) {
        for (const qint64 seconds : {30, 60, 120, 300, 600})
            result.append(choice(LuneL(u"{0} 秒"_s, digits(seconds)), double(seconds)));
    } else if (field == u"finishedRetention"_s) {
        result = {choice(LuneL(u"立即隐藏"_s), 0.0), choice(LuneL(u"1 小时"_s), 3600.0),
                  choice(LuneL(u"1 天"_s), 86400.0), choice(LuneL(u"永久"_s), -1.0)};
    }
    return result;
}

QList<SettingsChoice> SettingsChoices::displays(const QList<SettingsScreen>& screens)
{
    QList<SettingsChoice> result{choice(LuneL(u"跟随指针"_s), u"automatic"_s)};
    for (const SettingsScreen& screen : screens)
        result.append(choice(screen.label, screen.id));
    return result;
}

QList<SettingsChoice> SettingsChoices::displays(const QVariant& screens)
{
    // QML cannot hand a list of value types to a typed parameter: the shell's list arrives
    // wrapped, a list written in QML as {id, label} objects.
    if (screens.metaType() == QMetaType::fromType<QList<SettingsScreen>>())
        return displays(screens.value<QList<SettingsScreen>>());
    QList<SettingsScreen> read;
    const QVariantList entries = screens.toList();
    for (const QVariant& entry : entries) {
        if (entry.metaType() == QMetaType::fromType<SettingsScreen>()) {
            read.append(entry.value<SettingsScreen>());
        } else {
            const QVariantMap fields = entry.toMap();
            read.append(
                {.id = fields.value(u"id"_s).toString(), .label = fields.value(u"label"_s).toString()});
        }
    }
    return displays(read);
}

QList<SettingsChoice> SettingsChoices::hours()
{
    QList<SettingsChoice> result;
    for (int hour = 0; hour < 24; ++hour)
        result.append(choice(QString::asprintf("%02d:00", hour), hour));
    return result;
}

int SettingsChoices::indexOf(const QList<SettingsChoice>& choices, const QVariant& value)
{
    for (int index = 0; index < choices.size(); ++index) {
        const QVariant& candidate = choices.at(index).value;
        // Numbers compare by value whatever their type: a stored 60 is the choice 60.0.
        const bool numeric = candidate.typeId() != QMetaType::QString && value.typeId() != QMetaType::QString;
        if (numeric ? candidate.toDouble() == value.toDouble() : candidate.toString() == value.toString())
            return index;
    }
    return -1;
}

QString SettingsChoices::wholeNumber(double value)
{
    return QString::number(static_cast<qint64>(std::trunc(value)));
}

QString SettingsChoices::delayText(double seconds)
{
    return LuneL(u"%.2f 秒"_s).replace(u"%.2f"_s, QString::number(seconds, 'f', 2));
}

} // namespace ferrolune
