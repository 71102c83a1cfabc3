#pragma once

#include "app/store/StoreClock.h"

namespace ferrolune {

// The real clock: Instant now, the monotonic uptime and timer-based sleeps.
class SystemStoreClock final : public StoreClock
{
public:
    Instant now() const override;
    double uptime() const override;
    QCoro::Task<bool> sleep(double seconds, std::shared_ptr<TaskCancellation> cancellation) override;
};

} // namespace ferrolune
