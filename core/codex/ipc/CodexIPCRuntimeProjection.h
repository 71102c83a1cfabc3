#pragma once

#include "core/codex/activity/CodexActivitySnapshot.h"
#include "core/codex/ipc/IPCValue.h"
#include "hooksupport/Instant.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace ferrolune {

// The projected state of one conversation the Codex desktop app reports, kept in step with its
// snapshots and revision-numbered patch lists, and the live activity it shows. A plain value:
// the socket client's queue alone touches it.
class CodexIPCRuntimeProjection final
{
public:
    enum class Operation
    {
        add,
        replace,
        remove
    };

    static constexpr double largestRevision = 9007199254740991.0;
    static constexpr std::int64_t largestCost = 0x80000;
    static constexpr std::int64_t costPerValue = 64;
    static constexpr double lifetimeSeconds = 12;

    void reset();
    // Applies one `change` of the conversation `threadID`: true when the kept state changed in a
    // way that can matter. Throws CodexIPCError, having reset the projection first.
    bool apply(const IPCValue& change, const QString& threadID);
    // The live activity the kept state shows at `now`; nothing while no state is held.
    std::optional<CodexActivitySnapshot> snapshot(Instant now) const;

    const std::optional<IPCValue>& state() const { return m_state; }
    std::optional<double> revision() const { return m_revision; }

    // Applies one operation at `path` below `target`. Throws CodexIPCError.
    static void mutate(IPCValue& target, const QStringList& path, Operation operation, const IPCValue& value);
    // 64 for every value, plus the UTF-8 bytes of strings and keys and the costs of the contents.
    static std::int64_t cost(const IPCValue& value);
    // Whether a patch at `path` (relative to the state) is a change the projection knows of,
    // kept or not.
    static bool recognized(const QStringList& path);

private:
    bool applyChecked(const IPCValue& change, const QString& threadID);
    void commit(IPCValue state, double revision);

    std::optional<IPCValue> m_state;
    std::optional<double> m_revision;
};

} // namespace ferrolune
