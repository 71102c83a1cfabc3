#pragma once

#include "core/continuity/IdleProject.h"
#include "core/continuity/IdleProjectArchive.h"
#include "core/continuity/IdleProjectError.h"

#include <memory>
#include <optional>

namespace ferrolune {

// The idle-project threshold and decisions over idle-projects.json. A value: the store changes a
// clone and publishes it once the write succeeded.
class IdleProjectBookInterface
{
public:
    virtual ~IdleProjectBookInterface() = default;

    [[nodiscard]] virtual std::unique_ptr<IdleProjectBookInterface> clone() const = 0;

    [[nodiscard]] virtual std::optional<IdleProjectError> storageError() const = 0;
    [[nodiscard]] virtual const IdleProjectArchive& archive() const = 0;
    // One decision per project, replacing earlier ones with that key; saves. Throws
    // IdleProjectError (the storage error when one is set, else the save's).
    virtual void decide(IdleProjectDecision::Kind kind, const QList<IdleProject>& projects,
                        const QList<AgentSession>& sessions, std::optional<int> snoozeDays, Instant now) = 0;
    // Removes every decision with that key; saves only when something was removed.
    virtual void forget(const QString& key) = 0;
    // Accepts 3, 7, 14 and 30 only.
    virtual void setThreshold(int days) = 0;
    // Re-reads the file; success clears storageError.
    virtual void reload() = 0;

protected:
    IdleProjectBookInterface() = default;
    IdleProjectBookInterface(const IdleProjectBookInterface&) = default;
    IdleProjectBookInterface& operator=(const IdleProjectBookInterface&) = default;
};

} // namespace ferrolune
