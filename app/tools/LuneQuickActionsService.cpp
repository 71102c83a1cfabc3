/*
 * Keeps the saved commands in a file-backed list and the latest process of each command in a map
 * by id. Changes to records go through write, which stores the outcome as the error and signals
 * it. Starting a command puts its process in the map and starts a timer; each tick polls the
 * processes and signals, until a pass finds none running.
 */
#include "app/tools/LuneQuickActionsService.h"

#include "core/localization/LuneL.h"
#include "core/storage/LuneLocalToolError.h"
#include "core/tools/LuneLocalToolValidation.h"

#include <QDir>

namespace ferrolune {

using namespace Qt::StringLiterals;

LuneQuickActionsService::LuneQuickActionsService(const QString& dataDirectory, QObject* parent)
    : QObject(parent), m_list(QDir(dataDirectory).filePath(u"quick-actions.json"_s))
{
    m_ticker.setInterval(pollMilliseconds);
    m_ticker.setTimerType(Qt::PreciseTimer);
    connect(&m_ticker, &QTimer::timeout, this, &LuneQuickActionsService::pollRuns);
    reload();
}

LuneQuickActionsService::~LuneQuickActionsService() = default;

LuneCommandProcess* LuneQuickActionsService::runOf(const QUuid& id) const
{
    const auto found = m_runs.find(id);
    return found == m_runs.end() ? nullptr : found->second.get();
}

bool LuneQuickActionsService::running(const QUuid& id) const
{
    const LuneCommandProcess* process = runOf(id);
    return process && process->running();
}

// This signals even when the error stays the same. Callers rely on that to announce changed
// records or a started run, so they must make their change before calling it.
void LuneQuickActionsService::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    Q_EMIT changed();
}

void LuneQuickActionsService::reload()
{
    setError(m_list.reload());
}

bool LuneQuickActionsService::save(const LuneQuickAction& action)
{
    // A store that cannot save, or a record without its fields, says so first.
    if (m_list.ready() && LuneLocalToolValidation::valid(action) &&
        !LuneLocalToolValidation::directoryExists(action.directory)) {
        setError(LuneLocalToolError(LuneLocalToolError::Case::badDirectory).message());
        return false;
    }
    return write(action);
}

bool LuneQuickActionsService::write(const LuneQuickAction& action)
{
    std::optional<QString> failure = m_list.save(action, LuneL(u"请填写名称、命令与绝对工作目录。"_s));
    // The outcome is taken before the move, which leaves the contents of failure unspecified.
    const bool saved = !failure;
    setError(std::move(failure));
    return saved;
}

void LuneQuickActionsService::archive(const LuneQuickAction& action)
{
    if (running(action.id)) {
        setError(LuneL(u"请先停止正在运行的命令，再删除保存项。"_s));
        return;
    }
    LuneQuickAction deleted = action;
    deleted.deletedAt = currentInstant();
    // This uses write, not save, so a command whose folder is gone can still be deleted.
    write(deleted);
}

void LuneQuickActionsService::restore(const LuneQuickAction& action)
{
    LuneQuickAction restored = action;
    restored.deletedAt.reset();
    write(restored);
}

void LuneQuickActionsService::run(const LuneQuickAction& action)
{
    // A caller's copy that no longer equals the stored record is ignored without an error, so an
    // outdated row cannot run an old command line.
    if (!m_list.ready() || action.deletedAt || !actions().contains(action) || running(action.id))
        return;
    try {
        // No environment given: the child gets this application's.
        auto process = std::make_unique<LuneCommandProcess>(action.command, action.directory);
        // Assigning destroys the command's previous, ended run, and pointers from runOf to it
        // become invalid. If the constructor throws, this line is not reached and the earlier run
        // stays.
        m_runs[action.id] = std::move(process);
    } catch (const std::exception& failure) {
        setError(luneLocalToolMessage(failure));
        return;
    }
    beginPolling();
    setError(std::nullopt);
}

void LuneQuickActionsService::beginPolling()
{
    if (!m_ticker.isActive())
        m_ticker.start();
}

void LuneQuickActionsService::pollRuns()
{
    bool anyRunning = false;
    for (auto& [id, process] : m_runs) {
        process->poll();
        anyRunning = anyRunning || process->running();
    }
    ++m_revision;
    // The pass that sees the last run end stops the timer but still signals below, so the final
    // output and exit code reach the views.
    if (!anyRunning)
        m_ticker.stop();
    Q_EMIT changed();
}

void LuneQuickActionsService::stop(const QUuid& id)
{
    // The run stays in the map after a stop, so its output and status can still be read.
    if (LuneCommandProcess* process = runOf(id))
        process->stop();
    ++m_revision;
    Q_EMIT changed();
}

void LuneQuickActionsService::stopAll(bool immediately)
{
    bool anyRunning = false;
    for (auto& [id, process] : m_runs) {
        if (immediately)
            process->stopImmediately();
        else
            process->stop();
        anyRunning = anyRunning || process->running();
    }
    ++m_revision;
    // Processes that have not ended yet need further polls before their end is noticed.
    if (anyRunning)
        beginPolling();
    Q_EMIT changed();
}

} // namespace ferrolune
