#pragma once

#include "app/workbench/WorkbenchState.h"

#include <QtGlobal>

namespace ferrolune {

// The workbench adapter's turn as its page parts see it: they mark the state stale when an input
// changes and publish at the end of every intent.
class WorkbenchTurn
{
public:
    // The inputs changed: the state is built again at the store's next publish turn.
    virtual void markStale() = 0;
    // Rebuilds when stale and announces a state not announced yet.
    virtual void publish() = 0;
    // The state last built, built first when stale.
    virtual const WorkbenchState& state() const = 0;
    virtual Instant now() const = 0;

    // Ends every intent: what it changed is published before the intent returns.
    class Publishing
    {
    public:
        explicit Publishing(WorkbenchTurn& turn) : m_turn(turn) {}
        ~Publishing() { m_turn.publish(); }
        Q_DISABLE_COPY_MOVE(Publishing)

    private:
        WorkbenchTurn& m_turn;
    };

protected:
    ~WorkbenchTurn() = default;
};

} // namespace ferrolune
