#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// One explanatory row of the getting-started guide.
struct GettingStartedRow
{
    Q_GADGET
    QML_VALUE_TYPE(gettingStartedRow)
    Q_PROPERTY(QString marker MEMBER marker)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString detail MEMBER detail)
    Q_PROPERTY(bool symbol MEMBER symbol)

public:
    // a step number, or a symbol's name when `symbol` is set
    QString marker;
    QString title;
    QString detail;
    bool symbol = false;

    friend bool operator==(const GettingStartedRow&, const GettingStartedRow&) = default;
};

} // namespace ferrolune
