#pragma once

#include "hook/Invocation.h"
#include "hook/RelayDeadline.h"
#include "hooksupport/AgentHookEventQueue.h"

namespace ferrolune {

// One run of ferrolune-hook in its role: the front end the agent starts, or the worker copy
// that projects the input and appends it to the queue. A failure is only ever counted as a drop.
class Relay final
{
public:
    explicit Relay(Invocation invocation);

    void run();

private:
    void worker();
    void frontEnd();
    void startWorker(const std::string& input);
    void relayStatusLine(const std::string& input);
    static AgentHookFailure::Case failureInFlight(AgentHookFailure::Case fallback) noexcept;
    void record(AgentHookFailure::Case fallback) noexcept;

    Invocation m_invocation;
    AgentHookEventQueue m_queue;
    // The end of the step under way; every wait stops short of it, and so does counting a drop.
    RelayDeadline m_deadline;
};

} // namespace ferrolune
