/*
 * Builds the lists that the settings menus offer, each choice pairing a translated label with the
 * value to store. For numeric fields advanced() takes the offered values from the field's rule,
 * label() words them and stored() gives them the type of the configuration field. indexOf() goes
 * the other way, from a stored value to its place in a menu. Lists are built afresh on each call,
 * so their labels are in the language current at that time.
 */
#include "app/settings/SettingsChoices.h"

#include "app/store/LuneFeature.h"
#include "app/store/LuneUIConfiguration.h"
#include "app/store/LuneUISettingRule.h"
#include "core/localization/LuneL.h"

#include <cmath>
#include <string>
#include <string_view>
#include <type_traits>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

SettingsChoice choice(const QString& label, const QVariant& value)
{
    return {.label = label, .value = value};
}

// Plain digits: no grouping, whatever the locale.
QString digits(double number)
{
    return QString::number(static_cast<qint64>(number));
}

// The menu's text of one offered value.
QString label(const QString& field, double value, const LuneUISettingRule& rule)
{
    if (field == u"sessionLimit"_s)
        return LuneL(u"{0} 条"_s, digits(value));
    // The top value has a fixed text that names the limit itself, so it must be kept in step with
    // the rule's `highest`.
    if (field == u"messageLimit"_s)
        return value == rule.highest ? LuneL(u"最大 · 100K 字符"_s) : LuneL(u"{0} 字符"_s, digits(value));
    // Special values get words, and a negative one means that finished items are kept forever.
    // Others fall through to seconds: 300 becomes "300 秒".
    if (field == u"finishedRetention"_s) {
        if (value == 0)
            return LuneL(u"立即隐藏"_s);
        if (value == 3600)
            return LuneL(u"1 小时"_s);
        if (value == 86400)
            return LuneL(u"1 天"_s);
        if (value < 0)
            return LuneL(u"永久"_s);
    }
    return LuneL(u"{0} 秒"_s, digits(value));
}

// The value as its field holds it: a whole number for an integer field.
QVariant stored(const QString& field, double value)
{
    QVariant result = value;
    const std::string key = field.toStdString();
    // Called for each configuration field. The name picks the field at run time and the member's
    // type is tested at compile time: 50.0 becomes the whole number 50 for an integer field and
    // stays a double for others.
    const auto visit = [&](const char* name, const auto& member) {
        if constexpr (std::is_same_v<std::decay_t<decltype(member)>, std::int64_t>) {
            if (key == name)
                result = static_cast<qint64>(value);
        }
    };
    // Needed only for the types of its members; the visitor does not read their values.
    const LuneUIConfiguration defaults;
    LuneUIConfiguration::fields(visit, defaults);
    return result;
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
    QList<SettingsChoice> result;
    for (const std::string_view raw : luneUIClockChoices) {
        // A string_view need not end in a null character, so its length is passed along.
        const QString value = QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
        // Values other than "12" and "24" are labelled as automatic.
        const QString label = value == u"12"_s   ? LuneL(u"12 小时"_s)
                              : value == u"24"_s ? LuneL(u"24 小时"_s)
                                                 : LuneL(u"自动"_s);
        result.append(choice(label, value));
    }
    return result;
}

QList<SettingsChoice> SettingsChoices::advanced(const QString& field)
{
    QList<SettingsChoice> result;
    const LuneUISettingRule* rule = luneUISettingRule(field.toStdString());
    // A field without a rule offers nothing; lowest() and highest() return 0 for it.
    if (!rule)
        return result;
    for (const double value : rule->offered)
        result.append(choice(label(field, value, *rule), stored(field, value)));
    return result;
}

double SettingsChoices::lowest(const QString& field)
{
    const LuneUISettingRule* rule = luneUISettingRule(field.toStdString());
    return rule ? rule->lowest : 0;
}

double SettingsChoices::highest(const QString& field)
{
    const LuneUISettingRule* rule = luneUISettingRule(field.toStdString());
    return rule ? rule->highest : 0;
}

QList<SettingsChoice> SettingsChoices::displays(const QList<SettingsScreen>& screens)
{
    // The automatic choice comes first, so the menu has an entry even without screens.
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
        // Tested for each entry, so a list may mix wrapped screens and plain objects. A key
        // missing from an object gives an empty string.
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
    // The label is padded while the value stays a number: 7 is shown as "07:00" and stored as 7.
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
        // If either side is a string, both are compared as text, so "12" does not equal "12.0".
        // The first match wins, and -1 means that no choice fits.
        if (numeric ? candidate.toDouble() == value.toDouble() : candidate.toString() == value.toString())
            return index;
    }
    return -1;
}

QString SettingsChoices::wholeNumber(double value)
{
    // Cuts toward zero instead of rounding: 59.9 gives "59" and -1.5 gives "-1".
    return QString::number(static_cast<qint64>(std::trunc(value)));
}

QString SettingsChoices::delayText(double seconds)
{
    // The translated text contains "%.2f" literally, so it is replaced by hand after translation:
    // 0.5 gives "0.50 秒".
    return LuneL(u"%.2f 秒"_s).replace(u"%.2f"_s, QString::number(seconds, 'f', 2));
}

} // namespace ferrolune
