#pragma once

namespace ferrolune {

// What the store holds of the Codex resource observer: a way to end it.
class CodexResourceObserving
{
public:
    virtual ~CodexResourceObserving() = default;
    // No result is delivered once this returns; a stopped observer does not start again.
    virtual void stop() = 0;
};

} // namespace ferrolune
