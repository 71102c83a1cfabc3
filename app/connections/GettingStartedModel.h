#pragma once

#include "app/connections/GettingStartedRow.h"
#include "app/workbench/WorkbenchStore.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// The getting-started guide's three steps, its texts and its end; a new guide starts at the
// first step.
class GettingStartedModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ferrolune::WorkbenchStore* store MEMBER m_store NOTIFY storeChanged)
    // 0 introduction, 1 connections, 2 next steps.
    Q_PROPERTY(int step READ step NOTIFY changed)
    // The main button's title at this step.
    Q_PROPERTY(QString mainTitle READ mainTitle NOTIFY changed)
    // The rows of the introduction and of the next steps: marker, title, detail, symbol.
    Q_PROPERTY(QList<ferrolune::GettingStartedRow> introductionRows READ introductionRows NOTIFY changed)
    Q_PROPERTY(QList<ferrolune::GettingStartedRow> nextStepRows READ nextStepRows NOTIFY changed)

public:
    explicit GettingStartedModel(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(GettingStartedModel)

    int step() const { return m_step; }
    QString mainTitle() const;
    QList<GettingStartedRow> introductionRows() const;
    QList<GettingStartedRow> nextStepRows() const;

    // The main button: the next step, and at the last one the end of the guide.
    Q_INVOKABLE void advance();
    Q_INVOKABLE void back();
    Q_INVOKABLE void finish();

Q_SIGNALS:
    void storeChanged();
    void changed();

private:
    QPointer<WorkbenchStore> m_store;
    int m_step = 0;
};

} // namespace ferrolune
