/*
 * Builds, writes and checks the user's autostart entry. The folders and the launch command are
 * gathered from the environment once, then registering and unregistering turn them into a file or
 * a deletion. The status check reads the file back and compares its Exec text literally with what
 * would be written now, so a change to the quoting makes entries written earlier count as not
 * registered. Nothing read from disk is kept between calls.
 */
#include "platform/AutostartEntry.h"

#include "hooksupport/PosixIO.h"
#include "platform/BuildInfo.h"
#include "platform/DesktopApplications.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

constexpr qint64 entryLimit = 1024 * 1024;

[[noreturn]] void fail(int error)
{
    throw AutostartEntry::Error(std::strerror(error));
}

// A regular file's keys; nothing for a link, a missing file or one that is not an entry.
std::optional<QHash<QString, QString>> regularEntryKeys(const QString& path)
{
    struct stat info
    {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    QFile file(path);
    // The size is checked before reading, so an oversized file is never loaded; exactly 1 MiB
    // still passes.
    if (!file.open(QIODevice::ReadOnly) || file.size() > entryLimit)
        return std::nullopt;
    return DesktopApplications::entryKeys(file.readAll());
}

bool isLink(const QString& path)
{
    struct stat info
    {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

// One argument in double quotes, then the string-value escape of the backslash.
QString quoted(QString argument)
{
    QString inner;
    for (const QChar character : argument) {
        if (character == u'"' || character == u'`' || character == u'$' || character == u'\\')
            inner.append(u'\\');
        inner.append(character);
    }
    // A single percent sign would introduce a field code in an Exec value, so a literal one is
    // doubled.
    inner.replace(u'%', u"%%"_s);
    // This must come after the loop, because the backslashes added there need doubling too: a$b
    // becomes a\$b and then a\\$b, and one literal backslash ends up as four.
    inner.replace(u'\\', u"\\\\"_s);
    return u'"' + inner + u'"';
}

// The string-value escapes of the Desktop Entry format.
std::optional<QString> unescaped(const QString& value)
{
    QString result;
    for (qsizetype index = 0; index < value.size(); ++index) {
        const QChar character = value.at(index);
        if (character != u'\\') {
            result.append(character);
            continue;
        }
        // Steps on to the escaped character; a lone backslash at the end has none, which makes the
        // value malformed.
        if (++index == value.size())
            return std::nullopt;
        switch (value.at(index).unicode()) {
        case u's':
            result.append(u' ');
            break;
        case u'n':
            result.append(u'\n');
            break;
        case u't':
            result.append(u'\t');
            break;
        case u'r':
            result.append(u'\r');
            break;
        case u'\\':
            result.append(u'\\');
            break;
        default:
            // Quoting escapes (\" and friends) pass on to the argument rules.
            result.append(u'\\');
            result.append(value.at(index));
        }
    }
    return result;
}

} // namespace

AutostartEntry::AutostartEntry(QString configHome, QStringList configDirectories, Launch launch)
    : m_configHome(std::move(configHome)), m_configDirectories(std::move(configDirectories)),
      m_launch(std::move(launch))
{}

AutostartEntry AutostartEntry::forThisProcess()
{
    // A relative path counts as unset, since its meaning would depend on the working directory.
    const auto absolute = [](const QString& path) { return !path.isEmpty() && QDir::isAbsolutePath(path); };
    QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!absolute(home))
        home = QDir::homePath() + u"/.config"_s;
    QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (dirs.isEmpty())
        dirs = u"/etc/xdg"_s;
    QStringList directories;
    for (const QString& dir : dirs.split(u':', Qt::SkipEmptyParts)) {
        if (absolute(dir))
            directories.append(dir);
    }
    Launch launch;
    // An AppImage runs from a mount that changes every start; the image itself stays.
    launch.program = qEnvironmentVariable("APPIMAGE");
    // Resolves the link to the real file; the result is empty when that file no longer exists.
    if (!absolute(launch.program))
        launch.program = QFileInfo(u"/proc/self/exe"_s).canonicalFilePath();
    // Read straight from the environment rather than through BuildInfo, so a directory fixed at
    // build time is not copied into the entry.
    const QString fromEnvironment = qEnvironmentVariable("FerroluneDataDirectory");
    if (!fromEnvironment.isEmpty())
        launch.dataDirectory = fromEnvironment;
    return {home, directories, launch};
}

QString AutostartEntry::path() const
{
    return m_configHome + u"/autostart/"_s + QLatin1StringView(fileName);
}

std::optional<QString> AutostartEntry::systemEntry() const
{
    // The first directory holding the file wins, so the list's order is its precedence.
    for (const QString& dir : m_configDirectories) {
        const QString candidate = QDir::cleanPath(dir + u"/autostart/"_s + QLatin1StringView(fileName));
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return std::nullopt;
}

AutostartEntry::Status AutostartEntry::status() const
{
    auto keys = regularEntryKeys(path());
    // The system entry counts only when nothing stands at the user's path; a link or an unreadable
    // file there still hides it. The link test is needed because exists() follows links and
    // reports false for a dangling one.
    if (!keys && !isLink(path()) && !QFileInfo::exists(path())) {
        if (const auto system = systemEntry())
            keys = regularEntryKeys(*system);
    }
    if (!keys || keys->value(u"Hidden"_s) == u"true"_s)
        return Status::notRegistered;
    const QString exec = keys->value(u"Exec"_s);
    if (exec != execLine(m_launch))
        return Status::notRegistered;
    return QFileInfo(m_launch.program).isExecutable() ? Status::enabled : Status::notFound;
}

QString AutostartEntry::execLine(const Launch& launch)
{
    // For the program /opt/f with data directory /d this gives "env" "FerroluneDataDirectory=/d"
    // "/opt/f"; without a directory, only the last part.
    QStringList arguments;
    if (launch.dataDirectory)
        arguments << quoted(u"env"_s) << quoted(u"FerroluneDataDirectory="_s + *launch.dataDirectory);
    arguments << quoted(launch.program);
    return arguments.join(u' ');
}

std::optional<QStringList> AutostartEntry::execArguments(const QString& value)
{
    // Undoes the two layers of quoted() in reverse: string escapes here, argument quoting below.
    // Four backslashes become two, then one.
    const auto text = unescaped(value);
    if (!text)
        return std::nullopt;
    QStringList arguments;
    QString current;
    bool inArgument = false;
    for (qsizetype index = 0; index < text->size(); ++index) {
        const QChar character = text->at(index);
        if (character == u'"') {
            // Set before any character is read, so that "" still yields an empty argument.
            inArgument = true;
            for (++index; index < text->size() && text->at(index) != u'"'; ++index) {
                // The character after a backslash is taken literally, so an escaped quote does not
                // end the argument.
                if (text->at(index) == u'\\' && index + 1 < text->size())
                    ++index;
                current.append(text->at(index));
            }
            if (index == text->size())
                return std::nullopt;
        } else if (character == u' ') {
            // Empties current for the next argument. A run of spaces adds nothing, because
            // inArgument is already false after the first.
            if (inArgument)
                arguments.append(std::exchange(current, QString()));
            inArgument = false;
        } else {
            inArgument = true;
            current.append(character);
        }
    }
    if (inArgument)
        arguments.append(current);
    for (QString& argument : arguments)
        argument.replace(u"%%"_s, u"%"_s);
    return arguments;
}

QByteArray AutostartEntry::contents(bool hidden) const
{
    QString text = u"[Desktop Entry]\nType=Application\nName=Ferrolune\n"_s;
    text += u"Exec="_s + execLine(m_launch) + u'\n';
    text += u"X-GNOME-Autostart-enabled=true\n"_s;
    // The key makes the user's file act as if the entry were deleted, and status() reads it as
    // notRegistered.
    if (hidden)
        text += u"Hidden=true\n"_s;
    return text.toUtf8();
}

void AutostartEntry::write(const QByteArray& bytes) const
{
    const QString directory = m_configHome + u"/autostart"_s;
    if (!QDir().mkpath(directory))
        fail(errno ? errno : EACCES);
    // rename() would replace a link rather than follow it, so a link has to be refused beforehand.
    if (isLink(path()))
        fail(ELOOP);
    // The temporary sits in the target folder because rename() is atomic only within one file
    // system; mkstemp() fills in the X characters in place.
    QByteArray temporary = QFile::encodeName(directory + u"/.ferrolune.desktop.XXXXXX"_s);
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0)
        fail(errno);
    // The chain stops at the first failure. mkstemp() creates the file with mode 0600, hence the
    // fchmod(), and syncing before the rename keeps a crash from leaving an incomplete file under
    // the final name.
    const bool written =
        PosixIO::writeFully(descriptor,
                            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))) &&
        ::fchmod(descriptor, 0644) == 0 && ::fsync(descriptor) == 0;
    // Saved at once, because close() may overwrite errno.
    const int writeError = errno;
    ::close(descriptor);
    if (!written || ::rename(temporary.constData(), QFile::encodeName(path()).constData()) != 0) {
        // When writing failed, rename() was never tried and the saved error applies; otherwise
        // errno comes from rename().
        const int error = written ? errno : writeError;
        ::unlink(temporary.constData());
        fail(error);
    }
    // Syncing the folder makes the rename itself durable. A failure here is not reported, as the
    // entry is already in place.
    const int folder = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

void AutostartEntry::registerEntry() const
{
    write(contents(false));
}

void AutostartEntry::unregisterEntry() const
{
    if (isLink(path()))
        fail(ELOOP);
    // A system-wide entry of the same name would start us anyway: hide it for this user.
    if (systemEntry())
        return write(contents(true));
    // An entry that is already absent counts as success, so unregistering twice does no harm.
    if (::unlink(QFile::encodeName(path()).constData()) != 0 && errno != ENOENT)
        fail(errno);
}

} // namespace ferrolune
