#pragma once

#include "core/codex/activity/CodexActivitySnapshot.h"
#include "core/model/SessionPhase.h"
#include "hooksupport/Instant.h"

#include <QString>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace ferrolune {

// Follows one Codex session log line by line to the phase of its current turn. Owned by the
// watched file of that log and used on one thread.
class CodexActivityReducer final
{
public:
    static constexpr std::size_t maximumTerminatedTurns = 128;
    static constexpr double startedLeaseSeconds = 60;
    static constexpr double toolLeaseSeconds = 15;
    static constexpr qsizetype maximumModelCharacters = 128;
    // How near a tool's completion must lie to its record's time to count without a start.
    static constexpr double toolCompletionToleranceSeconds = 5;

    struct ModelContext
    {
        std::string turn;
        QString model;
        Instant at = 0;

        friend bool operator==(const ModelContext&, const ModelContext&) = default;
    };

    CodexActivityReducer();

    // One complete line without its newline. A line that is not a JSON object forgets the state;
    // any other line the reducer cannot use changes nothing.
    void consume(std::string_view line, const QString& expectedThreadID);
    CodexActivitySnapshot snapshot(Instant now) const;
    // Forgets the state of the log; the lease and the ended turns stay.
    void invalidate();

    SessionPhase phase() const { return m_phase; }
    std::optional<Instant> eventAt() const { return m_eventAt; }
    const std::optional<std::string>& turnID() const { return m_turnID; }
    bool hasStart() const { return m_hasStart; }
    const QString& label() const { return m_label; }
    double leaseSeconds() const { return m_leaseSeconds; }
    const std::deque<std::string>& terminatedTurns() const { return m_terminatedTurns; }
    const std::optional<ModelContext>& modelContext() const { return m_modelContext; }

private:
    class Line;

    void consumeTurnContext(const Line& line, Instant at);
    void consumeEvent(const Line& line, Instant at);
    void consumeEnd(bool completed, std::string_view turn, Instant at);
    bool isTerminated(std::string_view turn) const;
    bool sameTurn(std::string_view turn) const;

    SessionPhase m_phase = SessionPhase::unknown;
    std::optional<Instant> m_eventAt;
    std::optional<std::string> m_turnID;
    bool m_hasStart = false;
    std::optional<Instant> m_runStartedAt;
    std::optional<Instant> m_runEndedAt;
    QString m_label;
    double m_leaseSeconds = startedLeaseSeconds;
    std::deque<std::string> m_terminatedTurns;
    std::optional<ModelContext> m_modelContext;
};

} // namespace ferrolune
