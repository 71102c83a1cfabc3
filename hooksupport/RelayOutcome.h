#pragma once

#include "hooksupport/AgentHookFailure.h"

#include <cstdint>
#include <optional>

namespace ferrolune {

// What became of one relayed event, decided once between the relay's front end and its worker
// process through a small shared memory file both map: the worker's record, a failure it reports
// for the front end to count, or the front end giving up on the worker at its deadline. Whoever
// changes it first decides, so an event is never both recorded and counted as dropped.
class RelayOutcome final
{
public:
    enum class State : std::uint8_t
    {
        // Nothing decided yet.
        pending,
        // The worker is writing the record; the front end waits for it.
        committing,
        committed,
        failed,
        // The front end gave up on the worker: it writes and reports nothing.
        abandoned,
    };

    // A fresh, pending outcome to hand to a worker; `io` when it cannot be made.
    static RelayOutcome create();
    // The outcome a front end handed this worker as `descriptor`; nothing when that descriptor is
    // none (the worker was started some other way), and then the worker counts its own drops.
    static std::optional<RelayOutcome> adopt(int descriptor) noexcept;

    RelayOutcome(RelayOutcome&& other) noexcept;
    RelayOutcome& operator=(RelayOutcome&& other) noexcept;
    RelayOutcome(const RelayOutcome&) = delete;
    RelayOutcome& operator=(const RelayOutcome&) = delete;
    ~RelayOutcome();

    // The file to hand to the worker.
    int descriptor() const { return m_descriptor; }
    State state() const noexcept;

    // Worker: true when the record may be written now, false when the front end gave up first.
    bool claim() noexcept;
    // Worker: the record it claimed is written.
    void commit() noexcept;
    // Worker: the event is dropped for `failure`, which the front end counts; false when the front
    // end gave up first and counts its own.
    bool fail(AgentHookFailure::Case failure) noexcept;

    // Front end: gives up on a worker that has decided nothing yet; true when it did.
    bool abandon() noexcept;
    // Front end, once the worker is gone: the drop to count for the event, given how the run of
    // the worker itself failed, if it did. Nothing when the record was written, or may have been
    // (a worker stopped while writing it).
    std::optional<AgentHookFailure::Case> settle(std::optional<AgentHookFailure::Case> runFailure) noexcept;

private:
    RelayOutcome(int descriptor, std::uint32_t* word) : m_descriptor(descriptor), m_word(word) {}
    bool change(State from, std::uint32_t to) noexcept;

    int m_descriptor = -1;
    std::uint32_t* m_word = nullptr;
};

} // namespace ferrolune
