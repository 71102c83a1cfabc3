#pragma once

#include "app/workbench/WorkbenchStore.h"
#include "core/servers/OpenCodeServerProtocol.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQmlIntegration>

namespace ferrolune {

// The OpenCode connection form: what the user types while it is shown, and the workbench's
// OpenCode state as texts in the current language. The password is emptied after every connect.
class OpenCodeServerConnectionForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ferrolune::WorkbenchStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY fieldsChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY fieldsChanged)
    Q_PROPERTY(int dialectIndex READ dialectIndex WRITE setDialectIndex NOTIFY fieldsChanged)
    Q_PROPERTY(bool connected READ connected NOTIFY stateChanged)
    Q_PROPERTY(bool canConnect READ canConnect NOTIFY fieldsChanged)
    Q_PROPERTY(QString versionLine READ versionLine NOTIFY stateChanged)
    Q_PROPERTY(QString versionToolTip READ versionToolTip NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(QStringList dialectLabels READ dialectLabels NOTIFY stateChanged)

public:
    explicit OpenCodeServerConnectionForm(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(OpenCodeServerConnectionForm)

    WorkbenchStore* store() const { return m_store; }
    void setStore(WorkbenchStore* store);
    QString address() const { return m_address; }
    void setAddress(const QString& address);
    QString password() const { return m_password; }
    void setPassword(const QString& password);
    int dialectIndex() const { return m_dialectIndex; }
    void setDialectIndex(int index);

    bool connected() const;
    bool canConnect() const { return !m_address.isEmpty(); }
    QString versionLine() const;
    QString versionToolTip() const;
    QString errorText() const;
    QStringList dialectLabels() const;

    Q_INVOKABLE void connectServer();
    Q_INVOKABLE void disconnectServer();

Q_SIGNALS:
    void storeChanged();
    void fieldsChanged();
    void stateChanged();

private:
    // The store's OpenCode state; the defaults without a store.
    OpenCodeIntents::State openCode() const;

    QPointer<WorkbenchStore> m_store;
    QString m_address;
    QString m_password;
    // v2 first, as most servers now speak it.
    int m_dialectIndex = 1;
};

} // namespace ferrolune
