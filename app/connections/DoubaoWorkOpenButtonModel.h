#pragma once

#include "app/workbench/WorkbenchStore.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// The Doubao Work open button: one open request at a time and one failure text.
class DoubaoWorkOpenButtonModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ferrolune::WorkbenchStore* store MEMBER m_store NOTIFY storeChanged)
    Q_PROPERTY(bool installed MEMBER m_installed NOTIFY changed)
    Q_PROPERTY(bool opening READ opening NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString help READ help NOTIFY changed)

public:
    explicit DoubaoWorkOpenButtonModel(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(DoubaoWorkOpenButtonModel)

    bool opening() const { return m_opening; }
    QString error() const;
    QString title() const;
    QString help() const;

    Q_INVOKABLE void open();

Q_SIGNALS:
    void storeChanged();
    void changed();

private:
    QPointer<WorkbenchStore> m_store;
    bool m_installed = false;
    bool m_opening = false;
    bool m_failed = false;
};

} // namespace ferrolune
