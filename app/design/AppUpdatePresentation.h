#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

class AppUpdateController;

// What the update views show of the update controller, with their texts in the interface
// language; the stored error follows a language change too.
class AppUpdatePresentation : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isConfigured READ isConfigured NOTIFY stateChanged)
    Q_PROPERTY(bool canCheck READ canCheck NOTIFY stateChanged)
    Q_PROPERTY(bool automaticallyChecks READ automaticallyChecks NOTIFY stateChanged)
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY stateChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY textsChanged)

public:
    explicit AppUpdatePresentation(QObject* parent = nullptr);
    ~AppUpdatePresentation() override;
    Q_DISABLE_COPY_MOVE(AppUpdatePresentation)

    // Tests hand their own controller; views use the process's one.
    void setUpdater(AppUpdateController* updater);

    bool isConfigured() const;
    bool canCheck() const;
    bool automaticallyChecks() const;
    bool updateAvailable() const;
    bool hasError() const;
    QString errorText() const;
    // The fixed texts, keyed by their Chinese source ("检查更新…", …).
    Q_INVOKABLE QString text(const QString& key) const;
    Q_INVOKABLE void checkForUpdates();
    Q_INVOKABLE void setAutomaticallyChecks(bool checks);

Q_SIGNALS:
    void stateChanged();
    void textsChanged();

private:
    QPointer<AppUpdateController> m_updater;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace ferrolune
