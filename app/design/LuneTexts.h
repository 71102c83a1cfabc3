#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// The shared time texts for views; instants are seconds since 2001-01-01 UTC.
class LuneTexts final : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // A literal text of the interface (its Chinese source key) in the language of `localeName`
    // ("en_US" or "zh_CN", as `Lune.localeName` gives it).
    Q_INVOKABLE static QString localized(const QString& key, const QString& localeName);
    // A message kept as it was shown (in either language) in the language of `localeName`.
    Q_INVOKABLE static QString display(const QString& text, const QString& localeName);
    // "刚刚", "{0} 分钟前" …, seen at `now`.
    Q_INVOKABLE static QString relativeTime(double date, double now);
    Q_INVOKABLE static QString quotaResetCountdown(double reset, double now);
    // Date and time, and time alone, by the clock setting and the interface language.
    Q_INVOKABLE static QString dateTime(double date);
    Q_INVOKABLE static QString clock(double date);
    // An agent's display name, and the help of its mark when its icon is missing.
    Q_INVOKABLE static QString providerName(const QString& provider);
    Q_INVOKABLE static QString missingIconHelp(const QString& provider);
};

} // namespace ferrolune
