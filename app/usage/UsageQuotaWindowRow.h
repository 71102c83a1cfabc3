#pragma once

#include <QColor>
#include <QString>
#include <QtQmlIntegration>

namespace ferrolune {

// One quota window of a usage card: label, value and unit word, the bar with its colour and
// accessible texts, and the detail and reset lines. Without a known share left, there is no unit,
// bar or percent.
struct UsageQuotaWindowRow
{
    Q_GADGET
    QML_VALUE_TYPE(usageQuotaWindowRow)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString value MEMBER value)
    Q_PROPERTY(bool known MEMBER known)
    Q_PROPERTY(bool hasBar MEMBER hasBar)
    Q_PROPERTY(QString detail MEMBER detail)
    Q_PROPERTY(QString reset MEMBER reset)
    Q_PROPERTY(QString tint MEMBER tint)
    Q_PROPERTY(QColor tintColor MEMBER tintColor)
    Q_PROPERTY(QString unit MEMBER unit)
    Q_PROPERTY(double percent MEMBER percent)
    Q_PROPERTY(QString barName MEMBER barName)
    Q_PROPERTY(QString barValue MEMBER barValue)

public:
    QString label;
    QString value;
    bool known = false;
    bool hasBar = false;
    QString detail;
    QString reset;
    // "secondary", "red", "amber" or "mint".
    QString tint;
    QColor tintColor;
    QString unit;
    double percent = 0;
    QString barName;
    QString barValue;
    friend bool operator==(const UsageQuotaWindowRow&, const UsageQuotaWindowRow&) = default;
};

} // namespace ferrolune
