/*
 * Keeps the decision in one 32-bit word of a memory file and moves it between states by
 * compare-and-exchange. The word goes from pending through committing to committed; fail can end
 * it from either of the first two, abandon only from pending. A change succeeds only from the
 * state it names, so of two racing calls one wins and the other leaves the word alone.
 */
#include "hooksupport/RelayOutcome.h"

#include <atomic>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace ferrolune {

namespace {

using Case = AgentHookFailure::Case;
using State = RelayOutcome::State;

// Fixed in size by its seals, so that a mapping of it can never run past its end.
constexpr off_t fileBytes = 64;
// adopt() accepts a descriptor only with exactly this set, so both sides must agree on it. Writing
// is not sealed, since both mappings change the word.
constexpr int seals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;

// A lock held in one process's own memory would not keep the other out.
static_assert(std::atomic_ref<std::uint32_t>::is_always_lock_free, "shared between processes");

// The word: the state in the low byte, a failure's case above it.
std::uint32_t word(State state, Case failure = Case::invalidInput)
{
    // With a failure case of value 2, failed (3) gives 3 | 2 << 8 = 0x203. The default case has to
    // be 0, because word(State::pending) must equal the zeros of a new file for a change from
    // pending to match.
    return static_cast<std::uint32_t>(state) | static_cast<std::uint32_t>(failure) << 8;
}

State stateOf(std::uint32_t value)
{
    return static_cast<State>(value & 0xff);
}

std::uint32_t* map(int descriptor)
{
    void* address = ::mmap(nullptr, fileBytes, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    return address == MAP_FAILED ? nullptr : static_cast<std::uint32_t*>(address);
}

} // namespace

RelayOutcome RelayOutcome::create()
{
    const int descriptor = ::memfd_create("ferrolune-relay-outcome", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (descriptor < 0)
        throw AgentHookFailure(Case::io);
    std::uint32_t* mapped = nullptr;
    // The size comes before the seals: once growing is sealed, the empty file could no longer be
    // extended to 64 bytes.
    if (::ftruncate(descriptor, fileBytes) != 0 || ::fcntl(descriptor, F_ADD_SEALS, seals) != 0 ||
        !(mapped = map(descriptor))) {
        ::close(descriptor);
        throw AgentHookFailure(Case::io);
    }
    // A new file reads as zeros: pending.
    return RelayOutcome(descriptor, mapped);
}

// On success the returned object owns the descriptor and closes it; on nullopt it stays open and
// remains the caller's.
std::optional<RelayOutcome> RelayOutcome::adopt(int descriptor) noexcept
{
    struct stat status
    {};
    if (::fcntl(descriptor, F_GET_SEALS) != seals || ::fstat(descriptor, &status) != 0 ||
        !S_ISREG(status.st_mode) || status.st_size != fileBytes)
        return std::nullopt;
    std::uint32_t* mapped = map(descriptor);
    if (!mapped)
        return std::nullopt;
    return RelayOutcome(descriptor, mapped);
}

// The source is left without a word, so state() and the transitions must not be called on it until
// it is assigned again.
RelayOutcome::RelayOutcome(RelayOutcome&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1)), m_word(std::exchange(other.m_word, nullptr))
{}

RelayOutcome& RelayOutcome::operator=(RelayOutcome&& other) noexcept
{
    // What this held goes with `other`.
    std::swap(m_descriptor, other.m_descriptor);
    std::swap(m_word, other.m_word);
    return *this;
}

RelayOutcome::~RelayOutcome()
{
    if (m_word)
        ::munmap(m_word, fileBytes);
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

RelayOutcome::State RelayOutcome::state() const noexcept
{
    return stateOf(std::atomic_ref<std::uint32_t>(*m_word).load());
}

bool RelayOutcome::change(State from, std::uint32_t to) noexcept
{
    // The whole word is compared, not just the state byte, so this matches only words built with
    // the default case.
    std::uint32_t expected = word(from);
    return std::atomic_ref<std::uint32_t>(*m_word).compare_exchange_strong(expected, to);
}

bool RelayOutcome::claim() noexcept
{
    return change(State::pending, word(State::committing));
}

void RelayOutcome::commit() noexcept
{
    change(State::committing, word(State::committed));
}

bool RelayOutcome::fail(Case failure) noexcept
{
    // A write that failed after its claim is a failure too: the front end waits for it.
    return change(State::pending, word(State::failed, failure)) ||
           change(State::committing, word(State::failed, failure));
}

bool RelayOutcome::abandon() noexcept
{
    return change(State::pending, word(State::abandoned));
}

std::optional<Case> RelayOutcome::settle(std::optional<Case> runFailure) noexcept
{
    // Closes off pending before the load, so a claim arriving later fails and cannot contradict
    // the answer given here.
    abandon();
    const std::uint32_t value = std::atomic_ref<std::uint32_t>(*m_word).load();
    switch (stateOf(value)) {
    case State::failed:
        // The case sits above the state byte: 0x203 >> 8 gives 2.
        return static_cast<Case>(value >> 8);
    case State::abandoned:
        return runFailure;
    case State::pending:
    case State::committing:
    case State::committed:
        break;
    }
    return std::nullopt;
}

} // namespace ferrolune
