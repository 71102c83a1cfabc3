#pragma once

#include "hooksupport/Instant.h"

#include <QTimer>

namespace ferrolune {

// A single-shot timer aimed at an instant rather than an interval. Monotonic timers stand still
// while the machine sleeps, so owners also renew on wake.
class RenewalTimer final : public QTimer
{
    Q_OBJECT

public:
    explicit RenewalTimer(QObject* parent = nullptr);

    // Fires at `deadline` as seen at `now`; at once when that has passed or is not finite.
    void startUntil(Instant deadline, Instant now);
};

} // namespace ferrolune
