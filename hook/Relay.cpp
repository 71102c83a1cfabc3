#include "hook/Relay.h"

#include "hooksupport/AgentHookProjection.h"
#include "hooksupport/AgentHookProviderTable.h"
#include "hooksupport/HookProcess.h"
#include "hooksupport/RelayOutcome.h"

#include <exception>
#include <optional>

namespace ferrolune {

namespace {

using Case = AgentHookFailure::Case;

constexpr double inputSeconds = 0.25;
constexpr double workerSeconds = 0.75;
constexpr double statusLineSeconds = 1.0;
constexpr double outputSeconds = 0.05;
// Kept at the end of each step for what must still happen in it: counting a drop, or writing.
constexpr double writeMargin = 0.05;
constexpr std::size_t statusLineOutputBytes = 65536;
// The running executable, resolved by the kernel in the child itself, so a binary replaced
// on disk meanwhile still starts the very same copy.
constexpr const char* ownExecutable = "/proc/self/exe";
// Where the worker finds the root and the provider's directory, checked by the front end.
constexpr int rootDescriptor = 3;
constexpr int providerDescriptor = 4;
// Where the worker finds the outcome it decides with the front end.
constexpr int outcomeDescriptor = 5;
// How long past its deadline a worker that is writing its record may still take: killed then, it
// might leave the event both recorded and counted as dropped, or neither.
constexpr double writeGrace = 0.25;

} // namespace

// The worker is killed 0.75 s after it was started, and the front end's relay ends when input and
// worker have had their time; the status line adds its own steps later.
Relay::Relay(Invocation invocation)
    : m_invocation(std::move(invocation)), m_queue(m_invocation.root),
      m_deadline(
          RelayDeadline::afterStart(m_invocation.worker ? workerSeconds : inputSeconds + workerSeconds))
{}

void Relay::run()
{
    if (m_invocation.worker)
        worker();
    else
        frontEnd();
}

// Must be called from a catch block: the failure in flight, or `fallback` for other errors.
Case Relay::failureInFlight(Case fallback) noexcept
{
    try {
        throw;
    } catch (const AgentHookFailure& failure) {
        return failure.reason();
    } catch (...) {
        return fallback;
    }
}

// Must be called from a catch block: counts the failure in flight, or `fallback` for other errors.
void Relay::record(Case fallback) noexcept
{
    m_queue.recordDrop(failureInFlight(fallback), m_deadline.at() - writeMargin);
}

// Started by a front end, the worker leaves counting to it: the front end may kill it at any
// moment, even in the middle of counting.
void Relay::worker()
{
    m_queue.adoptDirectories(m_invocation.provider, rootDescriptor, providerDescriptor);
    std::optional<RelayOutcome> outcome = RelayOutcome::adopt(outcomeDescriptor);
    try {
        m_queue.validateConnection(m_invocation.provider, m_invocation.generation);
        const std::string input = HookProcess::readInput(m_deadline.bound(inputSeconds, writeMargin));
        const AgentHookEnvelope envelope = AgentHookProjection::project(
            input, m_invocation.provider, m_invocation.event, m_invocation.generation, currentInstant());
        m_queue.append(envelope, currentInstant(),
                       m_deadline.bound(AgentHookEventQueue::appendLockWait, writeMargin),
                       [&outcome] { return !outcome || outcome->claim(); });
        if (outcome)
            outcome->commit();
    } catch (...) {
        if (outcome)
            outcome->fail(failureInFlight(Case::invalidInput));
        else
            record(Case::invalidInput);
        return;
    }
    // Drops left by relays that could not count them wait for whoever comes next.
    if (!outcome)
        m_queue.foldLeftDrops(m_deadline.at() - writeMargin);
}

void Relay::frontEnd()
{
    std::optional<AgentHookFileLock> slot;
    std::string input;
    bool connected = false;
    try {
        slot = m_queue.concurrencySlot();
        input = HookProcess::readInput(m_deadline.bound(inputSeconds, writeMargin));
        try {
            m_queue.validateConnection(m_invocation.provider, m_invocation.generation);
            connected = true;
        } catch (...) {
            // Not connected (any more): nothing to relay, but the status line still runs.
        }
        // An acknowledgement is given only for an event that will really be relayed.
        if (connected && !AgentHookProviderTable::rowOf(m_invocation.provider).acknowledgement.empty())
            AgentHookProjection::project(input, m_invocation.provider, m_invocation.event,
                                         m_invocation.generation, currentInstant());
    } catch (...) {
        slot.reset();
        record(Case::invalidInput);
        return;
    }
    if (connected)
        startWorker(input);
    relayStatusLine(input);
}

void Relay::startWorker(const std::string& input)
{
    std::function<void()> acknowledge;
    const std::string_view acknowledgement =
        AgentHookProviderTable::rowOf(m_invocation.provider).acknowledgement;
    if (!acknowledgement.empty())
        acknowledge = [this, acknowledgement] {
            HookProcess::writeOutput(acknowledgement, m_deadline.bound(outputSeconds, writeMargin));
        };
    std::optional<RelayOutcome> outcome;
    std::optional<Case> failure;
    try {
        outcome.emplace(RelayOutcome::create());
        const auto [root, provider] = m_queue.checkedDirectories(m_invocation.provider);
        // Given up on only while it has decided nothing; one writing its record gets to finish.
        const auto beforeStop = [&outcome] { return outcome->abandon() ? 0.0 : writeGrace; };
        const HookProcess::Result result =
            HookProcess::run(ownExecutable,
                             {"--worker", "--root", m_invocation.root, "--provider",
                              std::string(rawValue(m_invocation.provider)), "--event", m_invocation.event,
                              "--generation", m_invocation.generation},
                             input, m_deadline.bound(workerSeconds, writeMargin), 0, acknowledge,
                             {root, provider, outcome->descriptor()}, beforeStop);
        if (result.status != 0)
            failure = Case::processFailure;
    } catch (...) {
        failure = failureInFlight(Case::processFailure);
    }
    // The worker is gone: what it decided stands.
    if (outcome)
        failure = outcome->settle(failure);
    if (failure)
        m_queue.recordDrop(*failure, m_deadline.at() - writeMargin);
    else
        // Drops left by relays that could not count them wait for whoever comes next.
        m_queue.foldLeftDrops(m_deadline.at() - writeMargin);
}

void Relay::relayStatusLine(const std::string& input)
{
    if (!AgentHookProjection::isStatusLine(m_invocation.provider, m_invocation.event))
        return;
    std::optional<std::string> command;
    try {
        command = m_queue.originalStatusLineCommand(AgentHookProvider::claude);
    } catch (...) {
        // The user had no usable status line of their own: print nothing.
    }
    if (!command)
        return;
    try {
        m_deadline = m_deadline.plus(statusLineSeconds);
        const HookProcess::Result result =
            HookProcess::run("/bin/sh", {"-c", *command}, input,
                             m_deadline.bound(statusLineSeconds, writeMargin), statusLineOutputBytes);
        if (result.status != 0)
            return;
        m_deadline = m_deadline.plus(outputSeconds);
        HookProcess::writeOutput(result.output, m_deadline.bound(outputSeconds, 0));
    } catch (...) {
        record(Case::processFailure);
    }
}

} // namespace ferrolune
