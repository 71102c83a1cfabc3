/*
 * Puts a worker on a thread of its own and turns configure, stop and tick into messages queued to
 * it, so these calls return before their work is done. The messages run in the order they were
 * posted, with start first. The destructor waits for the worker's deletion and must therefore not
 * run on the worker's thread, where it would wait for itself. The path check isAllowed is static,
 * and the worker applies it both when sessions are configured and before a log is read.
 */
#include "core/codex/activity/CodexActivityObserver.h"

#include "core/codex/CodexPaths.h"
#include "core/codex/CodexSessionID.h"
#include "core/codex/activity/CodexActivityWorker.h"
#include "core/sessions/common/SessionText.h"

#include <QThread>

using namespace Qt::StringLiterals;

namespace ferrolune {

CodexActivityObserver::CodexActivityObserver(const QString& codexHome, ActivityHint activityHint,
                                             Callback callback, Options options)
    : m_thread(std::make_unique<QThread>())
{
    m_thread->setObjectName(u"fl-codex-log"_s);
    m_worker = new CodexActivityWorker(CodexPaths::resolved(codexHome + u"/sessions"_s),
                                       std::move(activityHint), std::move(callback), std::move(options));
    m_worker->moveToThread(m_thread.get());
    m_thread->start();
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker] { worker->start(); }, Qt::QueuedConnection);
}

CodexActivityObserver::~CodexActivityObserver()
{
    // The notifier and the timer must go on the thread they live on.
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker] { delete worker; }, Qt::BlockingQueuedConnection);
    // The event loop may end once the worker is gone; an earlier quit could leave the blocking
    // deletion above without a loop to run it.
    m_thread->quit();
    m_thread->wait();
}

void CodexActivityObserver::configure(QHash<QString, QString> sessions)
{
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, sessions = std::move(sessions)] { worker->configure(sessions); },
        Qt::QueuedConnection);
}

void CodexActivityObserver::stop()
{
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker] { worker->stop(); }, Qt::QueuedConnection);
}

void CodexActivityObserver::tick()
{
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker] { worker->tick(); }, Qt::QueuedConnection);
}

bool CodexActivityObserver::isAllowed(const QString& path, const QString& sessionID,
                                      const QString& allowedDirectory)
{
    const auto thread = CodexSessionID::threadID(sessionID);
    if (!thread)
        return false;
    const QString name = SessionText::lastPathComponent(path);
    if (!name.endsWith(u".jsonl"_s) || !name.toLower().contains(thread->toLower()))
        return false;
    const QString resolved = CodexPaths::resolved(path);
    // The added slash keeps a sibling out: with "/h/sessions" allowed, "/h/sessions-old/a.jsonl"
    // fails. A path that resolves to something other than its standardized form is refused too.
    return resolved.startsWith(allowedDirectory + u'/') && CodexPaths::standardized(path) == resolved;
}

} // namespace ferrolune
