#pragma once

#include "core/codex/activity/CodexActivityDeliveryGate.h"
#include "core/codex/activity/CodexActivityObserver.h"
#include "core/codex/activity/CodexWatchedLog.h"
#include "hooksupport/FileDescriptor.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>

class QSocketNotifier;
class QTimer;

namespace ferrolune {

// The observer's state, living on its thread: one inotify instance, one watch per log.
class CodexActivityWorker final : public QObject
{
public:
    CodexActivityWorker(QString allowedDirectory, CodexActivityObserver::ActivityHint activityHint,
                        CodexActivityObserver::Callback callback, CodexActivityObserver::Options options);
    ~CodexActivityWorker() override;

    // Made on the worker's thread.
    void start();
    void configure(const QHash<QString, QString>& sessions);
    void stop();
    void tick();

private:
    void watch(const QString& sessionID, const QString& path);
    void forget(const QString& sessionID);
    void readEvents();
    void handle(const QString& sessionID, std::uint32_t events);
    void publish();
    void publishHints();
    bool isAllowed(const CodexWatchedLog& log) const;

    QString m_allowedDirectory;
    CodexActivityObserver::ActivityHint m_activityHint;
    CodexActivityObserver::Callback m_callback;
    CodexActivityObserver::Options m_options;
    std::map<QString, std::unique_ptr<CodexWatchedLog>> m_files;
    // inotify watch → the sessions whose log it is (hard links share one).
    QHash<int, QStringList> m_watches;
    QHash<QString, int> m_watchOf;
    FileDescriptor m_inotify;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_timer = nullptr;
    bool m_stopped = false;
    CodexActivityDeliveryGate m_deliveryGate;
};

} // namespace ferrolune
