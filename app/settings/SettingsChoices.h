#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// The fixed choices and value texts of the settings pages. A choice list is a list of
// {label, value}; labels are in the interface language.
class SettingsChoices final : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // "auto", "12", "24".
    Q_INVOKABLE static QVariantList clock();
    // The menu of one advanced field: "sessionLimit", "messageLimit", "refreshSeconds",
    // "finishedRetention"; empty for another key.
    Q_INVOKABLE static QVariantList advanced(const QString& field);
    // "跟随指针" ("automatic"), then each screen ({id, label} from the shell) by its label.
    Q_INVOKABLE static QVariantList displays(const QVariantList& screens);
    // The hours 0 to 23 as "%02d:00".
    Q_INVOKABLE static QVariantList hours();
    // The index of the choice whose value equals `value`; -1 when none does.
    Q_INVOKABLE static int indexOf(const QVariantList& choices, const QVariant& value);

    // A slider's value as a whole number, the fraction dropped (612.5 → "612").
    Q_INVOKABLE static QString wholeNumber(double value);
    // "%.2f 秒".
    Q_INVOKABLE static QString delayText(double seconds);
};

} // namespace ferrolune
