#pragma once

#include <QObject>

namespace ferrolune {

// Lets an owner abort network work it started and still awaits: the work listens for
// cancelled() and ends with its own cancellation error.
class RequestCancellation final : public QObject
{
    Q_OBJECT

public:
    RequestCancellation() = default;
    Q_DISABLE_COPY_MOVE(RequestCancellation)

    bool isCancelled() const { return m_cancelled; }
    // Idempotent: cancelled() is emitted once.
    void cancel();

Q_SIGNALS:
    void cancelled();

private:
    bool m_cancelled = false;
};

} // namespace ferrolune
