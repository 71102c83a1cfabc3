#pragma once

#include <qcoro/qcorotask.h>

namespace ferrolune {

// The open multiplexer WebSocket of a dsh connection, held only as proof of life.
class DeepSeekHarnessServiceSocket
{
public:
    virtual ~DeepSeekHarnessServiceSocket() = default;

    // Returns once the service answered a ping; throws when it did not or the socket closed.
    virtual QCoro::Task<void> check() = 0;
    // Idempotent; never throws.
    virtual QCoro::Task<void> close() = 0;
};

} // namespace ferrolune
