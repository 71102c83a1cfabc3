#include "core/installations/AgentVersionMetadata.h"

#include "core/installations/MetadataFailure.h"
#include "core/json/JsonAccept.h"
#include "core/json/Utf8Text.h"
#include "platform/DesktopApplications.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

constexpr int maximumNvmEntries = 256;
constexpr qsizetype maximumNvmVersions = 64;
constexpr qsizetype maximumIdentifierBytes = 200;

// The accepted nvm version names, or nothing when the directory holds more than the caps allow.
std::optional<QStringList> nvmVersions(int directory)
{
    DIR* listing = ::fdopendir(directory);
    if (!listing) {
        ::close(directory);
        return std::nullopt;
    }
    static const QRegularExpression pattern(u"\\Av[0-9]+\\.[0-9]+\\.[0-9]+\\z"_s);
    QStringList accepted;
    int entries = 0;
    std::optional<QStringList> result;
    for (;;) {
        const dirent* entry = ::readdir(listing);
        if (!entry) {
            result = accepted;
            break;
        }
        if (++entries > maximumNvmEntries)
            break;
        const QString name = QFile::decodeName(entry->d_name);
        struct stat status
        {};
        if (!pattern.match(name).hasMatch() ||
            ::fstatat(::dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(status.st_mode) || (status.st_uid != 0 && status.st_uid != ::geteuid()) ||
            (status.st_mode & 022) != 0)
            continue;
        if (accepted.size() == maximumNvmVersions)
            break;
        accepted.append(name);
    }
    ::closedir(listing);
    if (result)
        std::sort(result->begin(), result->end());
    return result;
}

bool acceptableIdentifier(const QString& identifier)
{
    if (identifier.isEmpty() || identifier.size() > maximumIdentifierBytes)
        return false;
    return std::all_of(identifier.cbegin(), identifier.cend(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u'-' || c == u'.';
    });
}

// The "version" of an Electron build's resources/app/package.json beside its program.
std::optional<QString> electronVersion(const QString& program)
{
    try {
        const QString resolved =
            AgentVersionMetadata::resolveCommand(AgentVersionMetadata::physicalAlias(program));
        const QString directory = resolved.left(resolved.lastIndexOf(u'/'));
        const QByteArray bytes =
            AgentVersionMetadata::readMetadata(directory + u"/resources/app/package.json"_s);
        const auto manifest =
            tryParseJson(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        if (!manifest || !manifest->is_object())
            return std::nullopt;
        const auto version = manifest->find("version");
        if (version == manifest->end() || !version->is_string())
            return std::nullopt;
        return AgentVersionMetadata::safeVersion(
            decodeUtf8(std::string_view(version->get_ref<const std::string&>())));
    } catch (const MetadataFailure&) {
        return std::nullopt;
    }
}

} // namespace

QStringList AgentVersionMetadata::defaultCommandDirectories(const QString& home)
{
    const QString base = physicalAlias(home);
    QStringList directories{
        base + u"/.local/bin"_s,     base + u"/.npm-global/bin"_s, u"/home/linuxbrew/.linuxbrew/bin"_s,
        base + u"/.linuxbrew/bin"_s, u"/usr/local/bin"_s,          u"/usr/bin"_s};
    const QString nvm = base + u"/.nvm/versions/node"_s;
    int directory = -1;
    try {
        directory = openDirectory(nvm);
    } catch (const MetadataFailure&) {
        return directories;
    }
    const auto versions = nvmVersions(directory);
    for (const QString& version : versions.value_or(QStringList()))
        directories.append(nvm + u'/' + version + u"/bin"_s);
    return directories;
}

std::optional<AgentVersionMetadata::ApplicationMetadata>
AgentVersionMetadata::applicationMetadata(const QString& entryPath)
{
    QByteArray contents;
    try {
        contents = readMetadata(physicalAlias(entryPath));
    } catch (const MetadataFailure&) {
        return std::nullopt;
    }
    const auto keys = DesktopApplications::entryKeys(contents);
    if (!keys || keys->value(u"Type"_s) != u"Application"_s || keys->value(u"Hidden"_s) == u"true"_s)
        return std::nullopt;
    QString identifier = entryPath.mid(entryPath.lastIndexOf(u'/') + 1);
    if (!identifier.endsWith(u".desktop"_s))
        return std::nullopt;
    identifier.chop(8);
    if (!acceptableIdentifier(identifier))
        return std::nullopt;
    const QString program = DesktopApplications::execProgram(*keys);
    // A program found through PATH, an AppImage or a native build carries no manifest.
    const auto version = program.startsWith(u'/') ? electronVersion(program) : std::nullopt;
    return ApplicationMetadata{identifier, version};
}

} // namespace ferrolune
