#include "app/usage/CodexUsageHistoryController.h"

#include "core/localization/LuneL.h"
#include "core/model/Cancelled.h"

namespace ferrolune {

using namespace Qt::StringLiterals;

CodexUsageHistoryReader::Budget CodexUsageHistoryController::passBudget()
{
    return CodexUsageHistoryReader::Budget::make(16'777'216, 0.5, 1'048'576);
}

CodexUsageHistoryController::CodexUsageHistoryController(std::shared_ptr<CodexUsageHistoryReader> reader,
                                                         QObject* parent)
    : CodexUsageHistoryController(
          std::move(reader), Pauses{}, currentInstant, [] { return Calendar(); }, parent)
{}

CodexUsageHistoryController::CodexUsageHistoryController(std::shared_ptr<CodexUsageHistoryReader> reader,
                                                         Pauses pauses, Now now, CalendarSource calendar,
                                                         QObject* parent)
    : CodexUsageHistoryControllerInterface(parent), m_reader(std::move(reader)), m_pauses(pauses),
      m_now(std::move(now)), m_calendar(std::move(calendar))
{
    m_thread.setMaxThreadCount(1);
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { runPass(m_generation); });
}

CodexUsageHistoryController::~CodexUsageHistoryController()
{
    cancelLoop();
    m_thread.waitForDone();
}

std::optional<std::chrono::milliseconds> CodexUsageHistoryController::pendingPause() const
{
    if (!m_timer.isActive())
        return std::nullopt;
    return std::chrono::milliseconds(m_timer.interval());
}

void CodexUsageHistoryController::cancelLoop()
{
    ++m_generation;
    m_stop.request_stop();
    m_stop = std::stop_source();
    m_timer.stop();
    m_loopRunning = false;
}

void CodexUsageHistoryController::configure(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    cancelLoop();
    if (!active) {
        m_snapshot.reset();
        m_error.reset();
        m_bytesLeft = 0;
        return;
    }
    refresh(true);
}

void CodexUsageHistoryController::refresh(bool forceDiscovery)
{
    if (!m_active || (!forceDiscovery && m_loopRunning))
        return;
    cancelLoop();
    m_loopRunning = true;
    m_force = forceDiscovery;
    runPass(m_generation);
}

void CodexUsageHistoryController::runPass(quint64 generation)
{
    if (generation != m_generation || !m_loopRunning)
        return;
    const Instant now = m_now();
    const Calendar calendar = m_calendar();
    const bool force = m_force;
    const std::stop_token stop = m_stop.get_token();
    m_thread.start([this, reader = m_reader, now, calendar, force, stop, generation] {
        std::optional<TokenUsageHistory> result;
        std::int64_t bytesLeft = 0;
        bool failed = false;
        try {
            result = reader->scan(now, calendar, passBudget(), force, stop);
            bytesLeft = reader->bytesLeftLastPass();
        } catch (const Cancelled&) {
            return;
        } catch (...) {
            // The reader's own text is not shown: one message says the records could not be read.
            failed = true;
        }
        QMetaObject::invokeMethod(
            this,
            [this, generation, result = std::move(result), bytesLeft, failed] {
                finishPass(generation, result, bytesLeft, failed);
            },
            Qt::QueuedConnection);
    });
}

void CodexUsageHistoryController::finishPass(quint64 generation, std::optional<TokenUsageHistory> result,
                                             std::int64_t bytesLeft, bool failed)
{
    if (generation != m_generation || !m_loopRunning)
        return;
    std::chrono::milliseconds pause = m_pauses.failure;
    if (failed) {
        m_snapshot.reset();
        m_bytesLeft = 0;
        m_error = LuneL(u"Codex 本机用量记录暂时无法读取，请稍后刷新。"_s);
    } else {
        pause = result->isScanning ? m_pauses.scanning : m_pauses.idle;
        m_snapshot = std::move(result);
        m_bytesLeft = bytesLeft;
        m_error.reset();
        m_force = false;
    }
    m_timer.start(pause);
    Q_EMIT changed();
    Q_EMIT passFinished();
}

} // namespace ferrolune
