#pragma once

#include <QHash>
#include <QString>

namespace ferrolune {

// What the store asks of a Codex activity observer.
class CodexActivityObserving
{
public:
    virtual ~CodexActivityObserving() = default;

    // Follows these sessions: session id ("codex-live:" + thread) → path of its session log.
    virtual void configure(QHash<QString, QString> sessions) = 0;
    // Ends observation for good.
    virtual void stop() = 0;
};

} // namespace ferrolune
