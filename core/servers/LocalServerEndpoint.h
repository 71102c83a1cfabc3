#pragma once

#include "hooksupport/Instant.h"

#include <QString>
#include <QUrl>
#include <optional>
#include <sys/types.h>

namespace ferrolune {

// One listening socket of one local process, as one scan saw it.
struct LocalServerEndpoint
{
    QString address;
    int port = 0;
    pid_t pid = 0;
    QString processName;
    QString executablePath;
    // "pid:start seconds:start microseconds"; a reused process id gets another.
    QString identity;
    bool canStop = false;
    std::optional<QString> stopRestriction;
    Instant observedAt = 0;

    QString id() const;
    // The address to try the server at, on the loopback address of the socket's family.
    QUrl localURL() const;

    friend bool operator==(const LocalServerEndpoint&, const LocalServerEndpoint&) = default;
};

} // namespace ferrolune
