#pragma once

#include "app/store/CodexUsageHistoryControllerInterface.h"
#include "core/model/Calendar.h"
#include "core/usage/CodexUsageHistoryReader.h"

#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace ferrolune {

// Paces the token-history reader: passes one second apart while it catches up, one a minute
// afterwards and after a failure. Each pass runs on the reader's own thread; only the results of
// the current loop are published, on the thread the controller lives on.
class CodexUsageHistoryController final : public CodexUsageHistoryControllerInterface
{
    Q_OBJECT

public:
    struct Pauses
    {
        std::chrono::milliseconds scanning{1000};
        std::chrono::milliseconds idle{60000};
        std::chrono::milliseconds failure{60000};
    };
    using Now = std::function<Instant()>;
    using CalendarSource = std::function<Calendar()>;

    static CodexUsageHistoryReader::Budget passBudget();

    explicit CodexUsageHistoryController(std::shared_ptr<CodexUsageHistoryReader> reader,
                                         QObject* parent = nullptr);
    CodexUsageHistoryController(std::shared_ptr<CodexUsageHistoryReader> reader, Pauses pauses, Now now,
                                CalendarSource calendar, QObject* parent = nullptr);
    ~CodexUsageHistoryController() override;
    Q_DISABLE_COPY_MOVE(CodexUsageHistoryController)

    void configure(bool active) override;
    void refresh(bool forceDiscovery) override;
    std::optional<TokenUsageHistory> snapshot() const override { return m_snapshot; }
    std::optional<QString> error() const override { return m_error; }
    std::int64_t bytesLeft() const override { return m_bytesLeft; }

    bool isActive() const { return m_active; }
    // The pause before the next pass, while one is waiting.
    std::optional<std::chrono::milliseconds> pendingPause() const;

Q_SIGNALS:
    // A pass of the current loop ended (its result or error already published).
    void passFinished();

private:
    void cancelLoop();
    void runPass(quint64 generation);
    void finishPass(quint64 generation, std::optional<TokenUsageHistory> result, std::int64_t bytesLeft,
                    bool failed);

    std::shared_ptr<CodexUsageHistoryReader> m_reader;
    Pauses m_pauses;
    Now m_now;
    CalendarSource m_calendar;
    std::optional<TokenUsageHistory> m_snapshot;
    std::optional<QString> m_error;
    std::int64_t m_bytesLeft = 0;
    bool m_active = false;
    bool m_loopRunning = false;
    bool m_force = false;
    quint64 m_generation = 0;
    std::stop_source m_stop;
    QTimer m_timer;
    QThreadPool m_thread; // one thread: the reader's passes never overlap
};

} // namespace ferrolune
