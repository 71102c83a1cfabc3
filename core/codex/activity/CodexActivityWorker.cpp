/*
 * Watches the allowed session logs through one inotify descriptor and keeps a reducer per log.
 * configure brings the watched set in line with the wanted one; kernel events then lead to reading
 * new lines, publishing snapshots and giving hints. The timer publishes as well, so that phases
 * decay while a log is silent. m_files, m_watches and m_watchOf describe the same sessions and are
 * changed together in watch and forget. After construction everything runs on the worker's thread
 * without locks, and once stopped the worker publishes nothing more.
 */
#include "core/codex/activity/CodexActivityWorker.h"

#include "hooksupport/PosixIO.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>

namespace ferrolune {

namespace {

// IN_DONT_FOLLOW is a flag, not an event: a link at the path would itself be watched, not its
// target.
constexpr std::uint32_t watchedEvents =
    IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_DONT_FOLLOW;

// A log deleted while a process (this one included, through its O_PATH descriptor) holds it open
// reports only an attribute change, with no link left.
bool unlinked(int identity)
{
    struct stat status
    {};
    // A failed fstat counts as unlinked, so a log that can no longer be examined is dropped.
    return ::fstat(identity, &status) != 0 || status.st_nlink == 0;
}

} // namespace

CodexActivityWorker::CodexActivityWorker(QString allowedDirectory,
                                         CodexActivityObserver::ActivityHint activityHint,
                                         CodexActivityObserver::Callback callback,
                                         CodexActivityObserver::Options options)
    : m_allowedDirectory(std::move(allowedDirectory)), m_activityHint(std::move(activityHint)),
      m_callback(std::move(callback)), m_options(std::move(options))
{}

CodexActivityWorker::~CodexActivityWorker() = default;

void CodexActivityWorker::start()
{
    m_inotify.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (m_inotify.valid()) {
        // The notifier and timer are made here and not in the constructor, which runs before the
        // worker is moved to its thread; Qt needs them to live on the thread that serves them.
        m_notifier = new QSocketNotifier(m_inotify.get(), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { readEvents(); });
    }
    if (m_stopped || !m_options.tickMilliseconds)
        return;
    m_timer = new QTimer(this);
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(*m_options.tickMilliseconds);
    connect(m_timer, &QTimer::timeout, this, [this] { tick(); });
    m_timer->start();
}

void CodexActivityWorker::configure(const QHash<QString, QString>& sessions)
{
    if (m_stopped)
        return;
    QHash<QString, QString> allowed;
    for (auto entry = sessions.cbegin(); entry != sessions.cend(); ++entry) {
        if (CodexActivityObserver::isAllowed(entry.value(), entry.key(), m_allowedDirectory))
            allowed.insert(entry.key(), entry.value());
    }
    QStringList gone;
    // A session no longer allowed yields an empty path and so differs; one whose path changed
    // differs too and is watched anew below. Ids are collected first, because forget erases from
    // the map being walked.
    for (const auto& [id, file] : m_files) {
        if (allowed.value(id) != file->path())
            gone.append(id);
    }
    for (const QString& id : gone)
        forget(id);
    int considered = 0;
    for (auto entry = allowed.cbegin();
         entry != allowed.cend() && considered < CodexActivityObserver::maximumNewFilesPerConfigure;
         ++entry, ++considered) {
        if (!m_files.contains(entry.key()))
            watch(entry.key(), entry.value());
    }
    publish();
}

void CodexActivityWorker::watch(const QString& sessionID, const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // O_PATH gives a handle on the file's identity without opening it for reading. Together with
    // O_NOFOLLOW it would open a link itself, hence the S_ISLNK test. A session that fails here
    // gets no entry, so a later configure tries it again.
    FileDescriptor identity(::open(name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat status
    {};
    if (!identity.valid() || ::fstat(identity.get(), &status) != 0 || S_ISLNK(status.st_mode) ||
        !m_inotify.valid())
        return;
    // The watch is set before the first read, so lines appended after that read raise an event and
    // are not missed.
    const int watch = ::inotify_add_watch(m_inotify.get(), name.constData(), watchedEvents);
    if (watch < 0)
        return;
    auto file = std::make_unique<CodexWatchedLog>(sessionID, path, std::move(identity));
    CodexWatchedLog& log = *file;
    m_files.emplace(sessionID, std::move(file));
    // inotify returns the same number for the same file, so one watch can serve several sessions.
    m_watches[watch].append(sessionID);
    m_watchOf.insert(sessionID, watch);
    log.readNew(true, isAllowed(log));
}

void CodexActivityWorker::forget(const QString& sessionID)
{
    // `sessionID` may be the map's own key: the entry goes last.
    if (const auto watch = m_watchOf.constFind(sessionID); watch != m_watchOf.cend()) {
        // The number is copied because erasing the entry invalidates the iterator.
        const int descriptor = *watch;
        m_watchOf.erase(watch);
        QStringList& sessions = m_watches[descriptor];
        sessions.removeAll(sessionID);
        // The kernel watch goes with its last session; removing it earlier would silence the
        // others. The IN_IGNORED this raises later finds no session under that number.
        if (sessions.isEmpty()) {
            m_watches.remove(descriptor);
            ::inotify_rm_watch(m_inotify.get(), descriptor);
        }
    }
    m_files.erase(sessionID);
}

void CodexActivityWorker::stop()
{
    // Set first, so later configures, ticks and events return early. No empty map is published for
    // the logs dropped here.
    m_stopped = true;
    delete m_timer;
    m_timer = nullptr;
    while (!m_files.empty())
        forget(QString(m_files.begin()->first));
}

void CodexActivityWorker::tick()
{
    publish();
    publishHints();
}

void CodexActivityWorker::readEvents()
{
    // Events of one read are folded per watch, so a burst of writes is one read of the log.
    QHash<int, std::uint32_t> fired;
    alignas(inotify_event) std::array<char, 16384> buffer{};
    for (;;) {
        // The descriptor does not block, so the loop drains what is queued and ends when nothing
        // is left or the read fails.
        const ssize_t count = PosixIO::readSome(m_inotify.get(), buffer.data(), buffer.size());
        if (count <= 0)
            break;
        for (ssize_t at = 0; at < count;) {
            inotify_event event{};
            std::memcpy(&event, buffer.data() + at, sizeof event);
            // Three writes to one log become a single mask here and a single call of handle per
            // session.
            fired[event.wd] |= event.mask;
            // Records vary in size: a name of event.len bytes may follow the fixed part and must
            // be skipped as well.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
        }
    }
    for (auto entry = fired.cbegin(); entry != fired.cend(); ++entry) {
        // A copy, since handle may call forget, which changes or removes the stored list.
        const QStringList sessions = m_watches.value(entry.key());
        for (const QString& id : sessions)
            handle(id, entry.value());
        // The kernel dropped a watch it reports as ignored.
        if ((entry.value() & IN_IGNORED) != 0)
            m_watches.remove(entry.key());
    }
}

void CodexActivityWorker::handle(const QString& sessionID, std::uint32_t events)
{
    const auto found = m_files.find(sessionID);
    if (m_stopped || found == m_files.end())
        return;
    CodexWatchedLog& log = *found->second;
    // An attribute change alone, such as new permissions, does not end the watch; it does so when
    // the file has no link left.
    const bool gone = (events & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0 ||
                      ((events & IN_ATTRIB) != 0 && unlinked(log.identity()));
    if (gone) {
        log.reducer.invalidate();
        // The kernel has already dropped this watch, so its number is removed first and forget
        // does not ask to remove it again.
        if ((events & IN_IGNORED) != 0)
            m_watchOf.remove(sessionID);
        forget(sessionID);
        publish();
        return;
    }
    if ((events & IN_MODIFY) == 0)
        return;
    // The path rule is checked anew for each read, as a directory on the way may have been
    // replaced since configure.
    log.readNew(false, isAllowed(log));
    publish();
    publishHints();
}

bool CodexActivityWorker::isAllowed(const CodexWatchedLog& log) const
{
    return CodexActivityObserver::isAllowed(log.path(), log.sessionID(), m_allowedDirectory);
}

void CodexActivityWorker::publish()
{
    if (m_stopped)
        return;
    // One time serves all logs, so the snapshots of a map are judged at the same moment. The gate
    // then decides whether the map is worth handing on.
    const Instant now = m_options.clock();
    CodexActivityObserver::Snapshots map;
    for (const auto& [id, file] : m_files)
        map.insert(id, file->reducer.snapshot(now));
    if (m_deliveryGate.shouldDeliver(map) && m_callback)
        m_callback(map);
}

// Runs after publish, so the callback has been offered the new state before a hint arrives. With a
// hint at uptime 100 and a change at 110, the next goes out at the first call from 130 on. An
// observer call made from within a hint is queued and cannot alter m_files during this loop.
void CodexActivityWorker::publishHints()
{
    if (m_stopped || !m_activityHint)
        return;
    const double uptime = m_options.uptime();
    for (const auto& [id, file] : m_files) {
        if (file->hint.take(uptime))
            m_activityHint(id);
    }
}

} // namespace ferrolune
