#include "core/servers/LocalServerMonitor.h"

#include "core/localization/LuneL.h"
#include "core/model/Cancelled.h"
#include "core/servers/LocalServerError.h"
#include "hooksupport/FileDescriptor.h"
#include "hooksupport/PosixIO.h"
#include "platform/ChildProcess.h"
#include "platform/ProcessTable.h"
#include "platform/UptimeClock.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QStringConverter>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <qcoro/qcorothread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ferrolune {

using namespace Qt::StringLiterals;

namespace {

constexpr int minimumPort = 3000;
constexpr int maximumPort = 9999;
constexpr int extraPort = 55895;
// A process whose real and effective users differ belongs to nobody we may stop for.
constexpr uid_t mixedUser = static_cast<uid_t>(-1);

bool acceptedAddress(const QString& address)
{
    static const QSet<QString> accepted{u"127.0.0.1"_s, u"localhost"_s, u"[::1]"_s, u"::1"_s,
                                        u"0.0.0.0"_s,   u"[::]"_s,      u"::"_s};
    return accepted.contains(address);
}

QString lastComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

bool knownRuntime(const QString& name)
{
    static const QSet<QString> runtimes{u"node"_s, u"nodejs"_s, u"bun"_s, u"deno"_s, u"ruby"_s, u"php"_s};
    if (runtimes.contains(name) || name == u"python" || name == u"python3")
        return true;
    // "python3.11", and nothing else that merely starts with "python3".
    if (name.startsWith(u"python3.") && name.size() > 8 &&
        std::all_of(name.begin() + 8, name.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return true;
    // Debian's alternatives resolve to versioned names ("ruby3.1", "php8.2").
    for (const QString& versioned : {u"ruby"_s, u"php"_s}) {
        if (name.size() > versioned.size() && name.startsWith(versioned) &&
            name.at(versioned.size()).isDigit())
            return true;
    }
    return false;
}

bool sandboxedPath(const QString& path)
{
    const QString home = QDir::homePath();
    return path.startsWith(u"/snap/") || path.startsWith(u"/var/lib/flatpak/") ||
           path.startsWith(home + u"/.local/share/flatpak/"_s) || path.startsWith(u"/tmp/.mount_");
}

class LsofRun final
{
public:
    explicit LsofRun(const QString& lsof)
        : m_child(ChildProcess::Options{lsof,
                                        {u"-nP"_s, u"-iTCP"_s, u"-sTCP:LISTEN"_s, u"-Fpcunt"_s},
                                        ChildProcess::currentEnvironment(),
                                        std::nullopt,
                                        false,
                                        false,
                                        true})
    {}

    ~LsofRun()
    {
        // Only the lsof child itself is asked to end first; its group goes with reap().
        if (m_child.running()) {
            ::kill(m_child.pid(), SIGTERM);
            if (!m_child.waitForExit(LocalServerMonitor::terminationGrace))
                ::kill(m_child.pid(), SIGKILL);
        }
        m_child.reap();
    }
    LsofRun(const LsofRun&) = delete;
    LsofRun& operator=(const LsofRun&) = delete;

    QByteArray read()
    {
        const int fd = m_child.output();
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        const double end = UptimeClock::uptime() + LocalServerMonitor::deadline;
        if (UptimeClock::uptime() >= end)
            throw LocalServerError(LocalServerError::Case::scanUnavailable);
        QByteArray buffer;
        char block[16384];
        for (;;) {
            if (buffer.size() > LocalServerMonitor::outputLimit)
                throw LocalServerError(LocalServerError::Case::scanUnavailable);
            pollfd wait{fd, POLLIN, 0};
            PosixIO::poll(&wait, 1, 100);
            const ssize_t count = PosixIO::readSome(fd, block, sizeof block);
            if (count == 0)
                return buffer;
            if (count > 0)
                buffer.append(block, count);
            else if (errno != EAGAIN)
                throw LocalServerError(LocalServerError::Case::scanUnavailable);
            if (UptimeClock::uptime() >= end)
                throw LocalServerError(LocalServerError::Case::scanUnavailable);
        }
    }

private:
    ChildProcess m_child;
};

} // namespace

bool LocalServerMonitor::mayStop(uid_t uid, std::optional<uid_t> parentUID, const QString& path,
                                 const std::optional<QString>& parentPath, pid_t pid, bool confined)
{
    if (uid != ::getuid() || uid == mixedUser || parentUID != uid || confined)
        return false;
    // The file it runs is gone: nothing proves what it was.
    if (path.endsWith(u" (deleted)"))
        return false;
    if (!knownRuntime(lastComponent(path).toLower()))
        return false;
    static const QSet<QString> parents{u"zsh"_s,  u"bash"_s, u"sh"_s,   u"dash"_s, u"fish"_s,
                                       u"node"_s, u"bun"_s,  u"deno"_s, u"npm"_s,  u"npx"_s};
    if (!parents.contains(lastComponent(parentPath.value_or(QString())).toLower()))
        return false;
    if (sandboxedPath(path))
        return false;
    return pid > 1 && pid != ::getpid();
}

bool LocalServerMonitor::confined(pid_t pid)
{
    const auto ours = ProcessTable::mountNamespace(::getpid());
    const auto theirs = ProcessTable::mountNamespace(pid);
    if (!ours || !theirs || *ours != *theirs)
        return true;
    if (ProcessTable::rootHasEntry(pid, ".flatpak-info") != false)
        return true;
    const auto groups = ProcessTable::controlGroups(pid);
    if (!groups)
        return true;
    // Snaps and Flatpak apps run in scopes named after them ("snap.x.y-….scope",
    // "app-flatpak-x-….scope").
    for (const QString& part : QString::fromUtf8(*groups).replace(u'\n', u'/').split(u'/')) {
        if (part.startsWith(u"snap.") || part.startsWith(u"app-flatpak-"))
            return true;
    }
    return false;
}

std::optional<LocalServerMonitor::ProcessIdentity> LocalServerMonitor::process(pid_t pid)
{
    if (pid < 2)
        return std::nullopt;
    const auto stat = ProcessTable::stat(pid);
    const auto users = ProcessTable::userIDs(pid);
    if (!stat || !users)
        return std::nullopt;
    const auto path = ProcessTable::executable(pid);
    if (!path)
        return std::nullopt;
    ProcessIdentity identity;
    identity.pid = pid;
    identity.uid = users->real == users->effective ? users->real : mixedUser;
    identity.path = *path;
    identity.confined = confined(pid);
    identity.start = QString::number(pid) + u':' + QString::number(stat->startSeconds()) + u':' +
                     QString::number(stat->startMicroseconds());
    if (const auto parentUsers = ProcessTable::userIDs(stat->parent)) {
        identity.parentUID = parentUsers->real == parentUsers->effective ? parentUsers->real : mixedUser;
        identity.parentPath = ProcessTable::executable(stat->parent);
    }
    return identity;
}

QList<LocalServerEndpoint> LocalServerMonitor::parse(QStringView output, const ProcessLookup& lookup,
                                                     Instant now)
{
    QList<LocalServerEndpoint> result;
    QSet<QString> seen;
    QHash<pid_t, std::optional<ProcessIdentity>> identities;
    std::optional<pid_t> current;
    bool ipv6 = false;
    for (const QStringView line : output.split(u'\n', Qt::SkipEmptyParts)) {
        const QChar field = line.front();
        const QStringView rest = line.mid(1);
        if (field == u'p') {
            bool ok = false;
            const int pid = rest.toInt(&ok);
            current = ok && !rest.startsWith(u'+') ? std::optional<pid_t>(pid) : std::nullopt;
            ipv6 = false;
            continue;
        }
        if (field == u't') {
            ipv6 = rest == u"IPv6";
            continue;
        }
        if (field != u'n' || !current)
            continue;
        const qsizetype colon = rest.lastIndexOf(u':');
        if (colon < 0)
            continue;
        const QStringView portText = rest.mid(colon + 1);
        bool ok = !portText.isEmpty() && std::all_of(portText.begin(), portText.end(),
                                                     [](QChar c) { return c >= u'0' && c <= u'9'; });
        const int port = ok ? portText.toInt(&ok) : 0;
        if (!ok || !((port >= minimumPort && port <= maximumPort) || port == extraPort))
            continue;
        QString address = rest.left(colon).toString();
        if (address == u"*")
            address = ipv6 ? u"[::]"_s : u"0.0.0.0"_s;
        if (!acceptedAddress(address))
            continue;
        // One look per process, however often the output names it.
        auto known = identities.find(*current);
        if (known == identities.end())
            known = identities.insert(*current, lookup(*current));
        const std::optional<ProcessIdentity>& identity = *known;
        if (!identity)
            continue;
        LocalServerEndpoint endpoint;
        endpoint.address = address;
        endpoint.port = port;
        endpoint.pid = *current;
        endpoint.processName = lastComponent(identity->path);
        endpoint.executablePath = identity->path;
        endpoint.identity = identity->start;
        endpoint.canStop = mayStop(identity->uid, identity->parentUID, identity->path, identity->parentPath,
                                   *current, identity->confined);
        if (!endpoint.canStop)
            endpoint.stopRestriction = LuneL(u"仅允许停止当前用户从开发终端启动且身份可确认的运行时进程。"_s);
        endpoint.observedAt = now;
        if (seen.contains(endpoint.id()))
            continue;
        seen.insert(endpoint.id());
        result.append(std::move(endpoint));
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const LocalServerEndpoint& a, const LocalServerEndpoint& b) {
                         return a.port != b.port ? a.port < b.port : a.pid < b.pid;
                     });
    return result;
}

QList<LocalServerEndpoint> LocalServerMonitor::scanSync(const QString& lsof)
{
    QByteArray output;
    try {
        LsofRun run(lsof);
        output = run.read();
    } catch (const std::system_error&) {
        throw LocalServerError(LocalServerError::Case::scanUnavailable);
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(output);
    if (decoder.hasError())
        throw LocalServerError(LocalServerError::Case::scanUnavailable);
    return parse(text, &LocalServerMonitor::process, currentInstant());
}

QCoro::Task<QList<LocalServerEndpoint>> LocalServerMonitor::scan(QPointer<TaskCancellation> cancellation,
                                                                 QString lsof)
{
    if (cancellation && cancellation->isCancelled())
        throw Cancelled();
    struct Outcome
    {
        QList<LocalServerEndpoint> endpoints;
        std::exception_ptr failure;
    };
    auto outcome = std::make_shared<Outcome>();
    // The worker always runs to its bounded end, whoever still waits for it.
    QThread* worker = QThread::create([outcome, lsof] {
        try {
            outcome->endpoints = scanSync(lsof);
        } catch (...) {
            outcome->failure = std::current_exception();
        }
    });
    // Removing the thread on `finished` could drop the queued resumption below along with it,
    // so the waiter removes it; a waiter that goes away first hands it over to `finished`.
    struct Release
    {
        QThread* thread;
        ~Release()
        {
            if (!thread)
                return;
            QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
            if (thread->isFinished())
                thread->deleteLater();
        }
    } release{worker};
    worker->start(QThread::LowPriority);
    co_await qCoro(worker).waitForFinished();
    release.thread = nullptr;
    worker->wait();
    delete worker;
    if (cancellation && cancellation->isCancelled())
        throw Cancelled();
    if (outcome->failure)
        std::rethrow_exception(outcome->failure);
    co_return outcome->endpoints;
}

QCoro::Task<void> LocalServerMonitor::stop(LocalServerEndpoint endpoint,
                                           QPointer<TaskCancellation> cancellation, QString lsof)
{
    if (!endpoint.canStop)
        throw LocalServerError(LocalServerError::Case::stopDenied);
    const QList<LocalServerEndpoint> fresh = co_await scan(cancellation, lsof);
    if (cancellation && cancellation->isCancelled())
        throw Cancelled();
    const bool listed = std::any_of(fresh.begin(), fresh.end(), [&](const LocalServerEndpoint& candidate) {
        return candidate.id() == endpoint.id() && candidate.canStop &&
               candidate.executablePath == endpoint.executablePath;
    });
    if (!listed)
        throw LocalServerError(LocalServerError::Case::staleIdentity);
    // The descriptor pins the process: the one verified below is the one signalled.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, endpoint.pid, 0));
    if (pidfd < 0)
        throw LocalServerError(errno == ESRCH ? LocalServerError::Case::staleIdentity
                                              : LocalServerError::Case::stopFailed);
    const FileDescriptor pinned(pidfd);
    const auto again = process(endpoint.pid);
    if (!again || again->start != endpoint.identity || again->path != endpoint.executablePath)
        throw LocalServerError(LocalServerError::Case::staleIdentity);
    if (!mayStop(again->uid, again->parentUID, again->path, again->parentPath, again->pid, again->confined))
        throw LocalServerError(LocalServerError::Case::stopDenied);
    if (cancellation && cancellation->isCancelled())
        throw Cancelled();
    if (::syscall(SYS_pidfd_send_signal, pidfd, SIGTERM, nullptr, 0) != 0)
        throw LocalServerError(LocalServerError::Case::stopFailed);
}

} // namespace ferrolune
