// Ingestion of one full batch of hook envelopes spread over the most sessions a state machine holds.
#include "core/hooks/AgentHookObservation.h"

#include <benchmark/benchmark.h>
#include <cstdio>

using namespace ferrolune;

namespace {
const std::string generation = "3F2504E0-4F89-41D3-9A0C-0305E82C3301";
constexpr Instant now = 788918400.0;
constexpr int batchSize = 2000;
constexpr int sessionCount = 256;

std::string receiptID(int index)
{
    // The fixed prefix has 24 characters and the padded hexadecimal index 12, which with the
    // terminator fills the 37 bytes. Index 255 ends in 0000000000FF.
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012X", index);
    return text;
}

// Each session cycles through turns: prompt, permission request, end.
std::vector<AgentHookEnvelope> fullBatch()
{
    static constexpr AgentHookEventKind cycle[] = {
        AgentHookEventKind::running, AgentHookEventKind::waitingForPermission, AgentHookEventKind::turnEnded};
    std::vector<AgentHookEnvelope> batch;
    batch.reserve(batchSize);
    for (int index = 0; index < batchSize; ++index) {
        // A step is one round over all sessions, so each session sees its events in cycle order.
        // Index 1000 gives step 3, session-232, turn-1 and the running kind again. The batch ends
        // within the eighth round, so sessions 0 to 207 get eight envelopes and the others seven.
        const int step = index / sessionCount;
        AgentHookEnvelope envelope;
        envelope.generation = generation;
        envelope.receiptID = receiptID(index);
        // Times rise by 0.1 seconds, from now - 200 to now - 0.1 for index 1999, so none lies in
        // the future.
        envelope.receivedAt = now - 200 + index * 0.1;
        envelope.kind = cycle[step % 3];
        envelope.sessionID = "session-" + std::to_string(index % sessionCount);
        envelope.turnID = "turn-" + std::to_string(step / 3);
        envelope.sourceEventID = "event-" + std::to_string(index);
        batch.push_back(std::move(envelope));
    }
    return batch;
}

void ingestFullBatch(benchmark::State& state)
{
    const std::vector<AgentHookEnvelope> batch = fullBatch();
    for (auto _ : state) {
        // The same receipts are fed in every iteration, so each one needs an observation that has
        // not seen them. Its construction is part of the measured time.
        AgentHookObservation observation(AgentHookProvider::claude, generation, now - 300);
        auto changes = observation.ingest(batch, now);
        benchmark::DoNotOptimize(changes);
    }
    state.SetItemsProcessed(state.iterations() * batchSize);
    // The rate flag scales the batch size by the iterations and divides by time; inverting that
    // yields seconds per envelope.
    state.counters["per_envelope"] = benchmark::Counter(
        batchSize, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK(ingestFullBatch)->Unit(benchmark::kMillisecond);
