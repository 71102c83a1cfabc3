#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// One entry of a settings menu: its label in the interface language and the value it stores.
struct SettingsChoice
{
    Q_GADGET
    QML_VALUE_TYPE(settingsChoice)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QVariant value MEMBER value)

public:
    QString label;
    QVariant value;
};

// A connected screen as the shell names it for the display picker.
struct SettingsScreen
{
    Q_GADGET
    QML_VALUE_TYPE(settingsScreen)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString label MEMBER label)

public:
    QString id;
    QString label;
};

// A feature as the settings' feature switches show it: its raw value, the key of its name (the
// view looks it up in the interface language) and its symbol, from the one table of features.
struct SettingsFeature
{
    Q_GADGET
    QML_VALUE_TYPE(settingsFeature)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString titleKey MEMBER titleKey)
    Q_PROPERTY(QString symbol MEMBER symbol)

public:
    QString id;
    QString titleKey;
    QString symbol;
};

// The fixed choices and value texts of the settings pages.
class SettingsChoices final : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Every feature, in the features' order.
    Q_INVOKABLE static QList<ferrolune::SettingsFeature> features();
    // "auto", "12", "24".
    Q_INVOKABLE static QList<ferrolune::SettingsChoice> clock();
    // The menu of one advanced field: "sessionLimit", "messageLimit", "refreshSeconds",
    // "finishedRetention"; empty for another key.
    Q_INVOKABLE static QList<ferrolune::SettingsChoice> advanced(const QString& field);
    // The ends of a slider's setting, as a loaded file may hold it; 0 for a field without a rule.
    Q_INVOKABLE static double lowest(const QString& field);
    Q_INVOKABLE static double highest(const QString& field);
    // "跟随指针" ("automatic"), then each screen by its label.
    static QList<ferrolune::SettingsChoice> displays(const QList<ferrolune::SettingsScreen>& screens);
    // The same from QML, where the screens arrive as the shell's list or as {id, label} objects.
    Q_INVOKABLE static QList<ferrolune::SettingsChoice> displays(const QVariant& screens);
    // The hours 0 to 23 as "%02d:00".
    Q_INVOKABLE static QList<ferrolune::SettingsChoice> hours();
    // The index of the choice whose value equals `value`; -1 when none does.
    Q_INVOKABLE static int indexOf(const QList<ferrolune::SettingsChoice>& choices, const QVariant& value);

    // A slider's value as a whole number, the fraction dropped (612.5 → "612").
    Q_INVOKABLE static QString wholeNumber(double value);
    // "%.2f 秒".
    Q_INVOKABLE static QString delayText(double seconds);
};

} // namespace ferrolune
