/*
 * Value types that carry panel usage data to QML. A card row owns its list of window rows, while a
 * line row has a finished quota text in their place. As gadgets they have properties but no change
 * signals, so new data arrives as a new row rather than as an edit of an old one.
 */
#pragma once

#include "hooksupport/Instant.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QtQmlIntegration>

namespace ferrolune {

// One quota window of a panel usage card; `hasReset` and `hasFill` say whether `resetsAt` and
// `fill` are known.
struct UsageSummaryWindowRow
{
    Q_GADGET
    QML_VALUE_TYPE(usageSummaryWindowRow)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString valueText MEMBER valueText)
    Q_PROPERTY(bool hasReset MEMBER hasReset)
    Q_PROPERTY(double resetsAt MEMBER resetsAt)
    Q_PROPERTY(bool hasFill MEMBER hasFill)
    Q_PROPERTY(double fill MEMBER fill)
    Q_PROPERTY(QColor color MEMBER color)

public:
    QString id;
    QString label;
    QString valueText;
    bool hasReset = false;
    // 0 is only the default, so test `hasReset` before reading this as a time.
    Instant resetsAt = 0;
    bool hasFill = false;
    // 0 can be a real fill as well as the default; only `hasFill` tells the two apart.
    double fill = 0;
    QColor color;
    // Compares member by member, so a field added later takes part without a change here.
    friend bool operator==(const UsageSummaryWindowRow&, const UsageSummaryWindowRow&) = default;
};

// A running agent's card with its quota windows.
struct UsageSummaryCardRow
{
    Q_GADGET
    QML_VALUE_TYPE(usageSummaryCardRow)
    Q_PROPERTY(QString provider MEMBER provider)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QList<ferrolune::UsageSummaryWindowRow> windows MEMBER windows)

public:
    QString provider;
    QString name;
    QList<UsageSummaryWindowRow> windows;
    // Compares the windows in order, each with its own operator, so the same windows in another
    // order make a different card.
    friend bool operator==(const UsageSummaryCardRow&, const UsageSummaryCardRow&) = default;
};

// A running agent without quota windows.
struct UsageSummaryLineRow
{
    Q_GADGET
    QML_VALUE_TYPE(usageSummaryLineRow)
    Q_PROPERTY(QString provider MEMBER provider)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString quotaText MEMBER quotaText)

public:
    QString provider;
    QString name;
    QString quotaText;
    friend bool operator==(const UsageSummaryLineRow&, const UsageSummaryLineRow&) = default;
};

} // namespace ferrolune
