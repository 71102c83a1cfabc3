#pragma once

#include "platform/AutostartEntry.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// The options page's "登录时启动" row: the autostart entry's status, read when the model is
// made and again after each use of the switch, and the last failure's message.
class LoginItemModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(bool requiresApproval READ requiresApproval NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    explicit LoginItemModel(QObject* parent = nullptr);
    LoginItemModel(AutostartEntry entry, QObject* parent);
    Q_DISABLE_COPY_MOVE(LoginItemModel)

    bool enabled() const { return m_status == AutostartEntry::Status::enabled; }
    bool requiresApproval() const { return m_status == AutostartEntry::Status::requiresApproval; }
    QString error() const { return m_error; }

    // The switch: writes or removes the entry, then shows what is on disk.
    Q_INVOKABLE void setEnabled(bool on);

Q_SIGNALS:
    void changed();

private:
    AutostartEntry m_entry;
    AutostartEntry::Status m_status;
    QString m_error;
};

} // namespace ferrolune
