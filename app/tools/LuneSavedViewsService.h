#pragma once

#include "core/tools/LuneLocalToolList.h"
#include "core/tools/LuneSavedView.h"
#include "platform/TerminalLauncher.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <functional>
#include <optional>

namespace ferrolune {

// The saved terminal workspaces of `saved-views.json`, and their opening: one launch script
// per directory under `saved-view-launches/<UUID>/`, each handed to the terminal emulator in
// pane order, with progress, failure and cancellation texts.
class LuneSavedViewsService final : public QObject
{
    Q_OBJECT

public:
    // Finds the terminal on every call; tests hand in their own.
    using TerminalFinder = std::function<std::optional<TerminalLauncher::Terminal>()>;

    explicit LuneSavedViewsService(const QString& dataDirectory, TerminalFinder findTerminal = {},
                                   QObject* parent = nullptr);
    ~LuneSavedViewsService() override;
    Q_DISABLE_COPY_MOVE(LuneSavedViewsService)

    const QList<LuneSavedView>& views() const { return m_list.records(); }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<QString>& status() const { return m_status; }
    bool opening() const { return m_opening; }
    // Whether a terminal is found now; read again on every call.
    bool terminalAvailable() const;
    const QString& launchDirectory() const { return m_launchDirectory; }

    void reload();
    // Adds or replaces one workspace; true when written.
    bool save(const LuneSavedView& view);
    // Opens the stored, active copy that equals `view`; failures land in `error`.
    QCoro::Task<void> open(LuneSavedView view);
    // Stops an opening in progress before its next window and says so.
    void cancelPendingOpens();
    // The feature is back: the note of a cancellation goes, as it spoke of the feature's last
    // run; a progress text written since stays.
    void dropCancellationNote();

Q_SIGNALS:
    void changed();

private:
    static QCoro::Task<void> openSteps(QPointer<LuneSavedViewsService> self, LuneSavedView view);
    void finishOpening(std::optional<QString> error);
    std::optional<QString> makeLaunchFolder();
    void setError(std::optional<QString> error);

    LuneLocalToolList<LuneSavedView> m_list;
    std::optional<QString> m_error;
    std::optional<QString> m_status;
    bool m_statusIsCancellation = false;
    bool m_opening = false;
    QString m_launchDirectory;
    TerminalFinder m_findTerminal;
    qint64 m_generation = 0;
};

} // namespace ferrolune
