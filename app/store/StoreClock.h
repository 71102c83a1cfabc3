#pragma once

#include "app/store/TaskCancellation.h"
#include "hooksupport/Instant.h"

#include <QCoroTask>
#include <memory>

namespace ferrolune {

// The store's time: the wall clock for dates, the uptime for budgets, and sleeps that a
// cancellation ends early. Tests put a clock of their own in its place.
class StoreClock
{
public:
    virtual ~StoreClock() = default;

    [[nodiscard]] virtual Instant now() const = 0;
    // Seconds on a clock that the wall clock does not move.
    [[nodiscard]] virtual double uptime() const = 0;
    // True when the whole time passed; false when `cancellation` fired first (or had already).
    virtual QCoro::Task<bool> sleep(double seconds, std::shared_ptr<TaskCancellation> cancellation) = 0;

protected:
    StoreClock() = default;
    StoreClock(const StoreClock&) = default;
    StoreClock& operator=(const StoreClock&) = default;
};

} // namespace ferrolune
