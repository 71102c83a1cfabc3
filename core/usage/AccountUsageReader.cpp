#include "core/usage/AccountUsageReader.h"

#include "core/model/Cancelled.h"
#include "core/sessions/common/AgentIntegration.h"
#include "core/usage/AccountUsageReadError.h"
#include "core/usage/AccountUsageValues.h"
#include "hooksupport/PosixIO.h"

#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <cerrno>
#include <fcntl.h>
#include <qcoro/qcorofuture.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

using Case = AccountUsageReadError::Case;

// Runs `work` on the worker pool; the awaiting coroutine resumes on its own thread, where what
// `work` threw is thrown again.
QCoro::Task<> onWorker(std::function<void()> work)
{
    auto promise = std::make_shared<QPromise<std::exception_ptr>>();
    QFuture<std::exception_ptr> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
        std::exception_ptr error;
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        promise->addResult(error);
        promise->finish();
    });
    const std::exception_ptr error = co_await future;
    if (error)
        std::rethrow_exception(error);
}

class Descriptor final
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

} // namespace

AccountUsageReader::AccountUsageReader(QString home, std::shared_ptr<AccountUsageTransport> transport,
                                       QHash<QString, QString> environment, AccountUsageEndpoints endpoints)
    : m_home(QDir::cleanPath(home)), m_transport(std::move(transport)), m_environment(std::move(environment)),
      m_endpoints(std::move(endpoints))
{
    const QString real = QFileInfo(m_home).canonicalFilePath();
    m_realHome = real.isEmpty() ? m_home : real;
}

const QList<AgentProvider>& AccountUsageReader::providers()
{
    static const QList<AgentProvider> list{AgentProvider::workBuddy, AgentProvider::kimiCode};
    return list;
}

QString AccountUsageReader::credentialURL(const AgentProvider& provider) const
{
    if (provider == AgentProvider::workBuddy) {
        // Where WorkBuddy would keep its sign-in on Linux: its folder in the configuration home.
        QString config = m_environment.value(u"XDG_CONFIG_HOME"_s);
        if (!config.startsWith(u'/'))
            config = m_realHome + u"/.config"_s;
        return QDir::cleanPath(config + u"/CodeBuddyExtension/Data/Public/auth/workbuddy-desktop.info"_s);
    }
    if (provider == AgentProvider::kimiCode) {
        const QStringList roots = AgentIntegration::dataRoots(provider, m_realHome, m_environment);
        if (roots.isEmpty())
            throw AccountUsageReadError(Case::notSignedIn);
        for (const QString& root : roots) {
            const QString candidate = QDir::cleanPath(root + u"/credentials/kimi-code.json"_s);
            struct stat info
            {};
            if (::lstat(QFile::encodeName(candidate).constData(), &info) == 0)
                return candidate;
        }
        return QDir::cleanPath(roots.first() + u"/credentials/kimi-code.json"_s);
    }
    throw AccountUsageReadError(Case::unsupported);
}

int AccountUsageReader::openCredential(const QString& path) const
{
    if (!path.startsWith(u'/'))
        return -1;
    // Links above the home are the system's layout; at or below it every step is checked.
    QString start = u"/"_s;
    QString rest = path.mid(1);
    if (path.startsWith(m_realHome + u'/')) {
        start = m_realHome;
        rest = path.mid(m_realHome.size() + 1);
    }
    const QStringList parts = rest.split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return -1;
    Descriptor directory(::open(QFile::encodeName(start).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() < 0)
        return -1;
    int current = directory.release();
    for (qsizetype index = 0; index < parts.size(); ++index) {
        const QString& part = parts.at(index);
        if (part == u"."_s || part == u".."_s) {
            ::close(current);
            return -1;
        }
        const bool last = index == parts.size() - 1;
        const int flags = last ? O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC
                               : O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC;
        const int next = ::openat(current, QFile::encodeName(part).constData(), flags);
        ::close(current);
        if (next < 0)
            return -1;
        current = next;
    }
    return current;
}

QByteArray AccountUsageReader::readCredential(const QString& path) const
{
    Descriptor file(openCredential(path));
    struct stat info
    {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 1 ||
        info.st_size > maximumCredentialBytes)
        throw AccountUsageReadError(Case::notSignedIn);
    // One byte past the cap tells a file that grew since fstat from one of exactly the cap.
    QByteArray bytes(maximumCredentialBytes + 1, Qt::Uninitialized);
    const ssize_t filled = PosixIO::readFully(file.get(), bytes.data(), static_cast<size_t>(bytes.size()));
    if (filled < 1 || filled > maximumCredentialBytes)
        throw AccountUsageReadError(Case::notSignedIn);
    bytes.truncate(filled);
    return bytes;
}

bool AccountUsageReader::isAvailable(const AgentProvider& provider) const
{
    try {
        Descriptor file(openCredential(credentialURL(provider)));
        struct stat info
        {};
        return file.get() >= 0 && ::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode);
    } catch (const AccountUsageReadError&) {
        return false;
    }
}

bool AccountUsageReader::isSignedOut(const QString& credentialPath) const
{
    struct stat info
    {};
    return ::lstat(QFile::encodeName(credentialPath + u".logged-out"_s).constData(), &info) == 0;
}

QCoro::Task<UsageSnapshot> AccountUsageReader::read(AgentProvider provider,
                                                    QPointer<TaskCancellation> cancellation) const
{
    // The reader is a value: the task keeps its own copy alive across the suspensions.
    const AccountUsageReader self = *this;
    const bool workBuddy = provider == AgentProvider::workBuddy;

    // The agents' files are read on a worker: a home on a slow file system never stalls the caller.
    QString location;
    QByteArray credential;
    AccountUsageRequest request;
    co_await onWorker([&] {
        location = self.credentialURL(provider);
        // A vendor this build knows no service for is never asked, its credential never read.
        if (!self.m_endpoints.reads(provider))
            throw AccountUsageReadError(Case::unsupported);
        credential = self.readCredential(location);
        const Json object = AccountUsageValues::object(credential);
        request = workBuddy ? self.workBuddyRequest(object, location) : self.kimiCodeRequest(object);
    });
    if (cancellation && cancellation->isCancelled())
        throw Cancelled();

    const QByteArray body = co_await self.m_transport->read(std::move(request), cancellation);
    if (cancellation && cancellation->isCancelled())
        throw Cancelled();

    // The answer belongs to the account that was signed in when it was asked for.
    co_await onWorker([&] {
        if (self.credentialURL(provider) != location)
            throw AccountUsageReadError(Case::accountChanged);
        if (self.readCredential(location) != credential || (workBuddy && self.isSignedOut(location)))
            throw AccountUsageReadError(Case::accountChanged);
    });

    const Instant now = currentInstant();
    co_return workBuddy ? parseWorkBuddy(body, now) : parseKimiCode(body, now);
}

} // namespace ferrolune
