#pragma once

#include <QHash>
#include <QString>

namespace ferrolune {

// One notification for the desktop's notification server, with the caller's own strings that
// come back when the user clicks it.
struct DesktopNotificationRequest
{
    QString appName;
    QString icon;
    QString summary;
    QString body;
    // The label of the default action; the server may show it as a button.
    QString openLabel;
    // The application's desktop entry, without ".desktop".
    QString desktopEntry;
    // The server's message sound; otherwise the server is asked for silence.
    bool sound = false;
    QHash<QString, QString> userInfo;
};

} // namespace ferrolune
