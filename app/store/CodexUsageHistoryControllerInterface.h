#pragma once

#include "core/model/TokenUsageHistory.h"

#include <QObject>
#include <QString>
#include <optional>

namespace ferrolune {

// The Codex local token-history controller as the store drives and reads it.
class CodexUsageHistoryControllerInterface : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~CodexUsageHistoryControllerInterface() override = default;
    Q_DISABLE_COPY_MOVE(CodexUsageHistoryControllerInterface)

    // Nothing when unchanged; off clears snapshot and error, on starts a forced discovery.
    virtual void configure(bool active) = 0;
    virtual void refresh(bool forceDiscovery) = 0;
    [[nodiscard]] virtual std::optional<TokenUsageHistory> snapshot() const = 0;
    // Why the last read failed; nothing after a success or while off.
    [[nodiscard]] virtual std::optional<QString> error() const = 0;
    // At most how many bytes of Codex's logs the last pass left to read; 0 while off.
    [[nodiscard]] virtual std::int64_t bytesLeft() const = 0;

Q_SIGNALS:
    // After snapshot or error changed.
    void changed();
};

} // namespace ferrolune
