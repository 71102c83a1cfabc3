#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace ferrolune {

// One of the first sessions of a previewed conversation file, as its review sheet shows it.
struct SelectedConversationFileSession
{
    Q_GADGET
    QML_VALUE_TYPE(selectedConversationFileSession)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString excerpt MEMBER excerpt)

public:
    // the agent's name and the session's title
    QString title;
    // its last message, or its summary
    QString excerpt;

    friend bool operator==(const SelectedConversationFileSession&,
                           const SelectedConversationFileSession&) = default;
};

} // namespace ferrolune
