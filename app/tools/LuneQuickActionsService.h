#pragma once

#include "core/tools/LuneCommandProcess.h"
#include "core/tools/LuneLocalToolList.h"
#include "core/tools/LuneQuickAction.h"

#include <QList>
#include <QObject>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>

namespace ferrolune {

// The saved quick commands of `quick-actions.json` and their runs: one run per command at a
// time, polled ten times a second while any runs, stopped on request. Saving never runs.
class LuneQuickActionsService final : public QObject
{
    Q_OBJECT

public:
    static constexpr int pollMilliseconds = 100;

    explicit LuneQuickActionsService(const QString& dataDirectory, QObject* parent = nullptr);
    ~LuneQuickActionsService() override;
    Q_DISABLE_COPY_MOVE(LuneQuickActionsService)

    // Every saved command in file order, deleted ones included.
    const QList<LuneQuickAction>& actions() const { return m_list.records(); }
    // The localized message of the last failure or refusal.
    const std::optional<QString>& error() const { return m_error; }
    // The latest run of a command, ended or not; null when it never ran.
    LuneCommandProcess* runOf(const QUuid& id) const;
    bool running(const QUuid& id) const;
    bool polling() const { return m_ticker.isActive(); }
    quint64 revision() const { return m_revision; }

    void reload();
    // Adds or replaces one record as the editor saves it; true when written. A working directory
    // that is not a folder now is refused; a run checks again, as a folder may go later.
    bool save(const LuneQuickAction& action);
    // Deletes softly, unless the command runs.
    void archive(const LuneQuickAction& action);
    // Brings a deleted record back as it was saved, its folder gone or not.
    void restore(const LuneQuickAction& action);
    // Runs the stored, active copy that equals `action` field by field; nothing otherwise.
    void run(const LuneQuickAction& action);
    void stop(const QUuid& id);
    void stopAll(bool immediately);

Q_SIGNALS:
    // Any of the above changed, including a polling pass over the runs.
    void changed();

private:
    void pollRuns();
    void beginPolling();
    void setError(std::optional<QString> error);
    // Adds or replaces one record as it stands; true when written.
    bool write(const LuneQuickAction& action);

    LuneLocalToolList<LuneQuickAction> m_list;
    std::optional<QString> m_error;
    std::map<QUuid, std::unique_ptr<LuneCommandProcess>> m_runs;
    quint64 m_revision = 0;
    QTimer m_ticker;
};

} // namespace ferrolune
