#pragma once

#include <QObject>

namespace ferrolune {

// The cancel flag of one task: cancelling ends what the task awaits (a clock sleep, a network
// exchange), and the task checks the flag after every suspension.
class TaskCancellation final : public QObject
{
    Q_OBJECT

public:
    TaskCancellation() = default;
    Q_DISABLE_COPY_MOVE(TaskCancellation)

    bool isCancelled() const { return m_cancelled; }
    // Idempotent.
    void cancel();

Q_SIGNALS:
    void cancelled();

private:
    bool m_cancelled = false;
};

} // namespace ferrolune
