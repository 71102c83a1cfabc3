#include "core/installations/AgentVersionMetadata.h"
#include "core/installations/MetadataFailure.h"
#include "core/json/JsonAccept.h"
#include "core/json/Utf8Text.h"
#include "core/model/AgentCatalog.h"
#include "hooksupport/FileDescriptor.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

constexpr int maximumNpxEntries = 128;

// The evidence of one command hit.
struct Candidate
{
    bool found = false;
    std::optional<QString> version;
    AgentVersionSource source = AgentVersionSource::unknown;
    AgentVersionIssue issue = AgentVersionIssue::notFound;
    std::optional<QString> package;
    std::optional<QString> target;
};

// The part of an npm package.json that is read.
struct Manifest
{
    QString name;
    QString version;
    std::optional<QString> binPath;
    std::optional<QHash<QString, QString>> binCommands;
};

// Any other error than a refused read: a manifest that does not decode.
struct MalformedManifest
{};

bool inside(const QString& path, const QString& directory)
{
    return path.startsWith(directory + u'/');
}

QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? u"/"_s : path.left(slash);
}

// The package's own directory, then those of its platform packages.
QStringList packageDirectories(const QString& root, const AgentVersionSources::Package& package)
{
    QStringList directories{root + u'/' + package.name};
    for (const QString& platform : package.platforms)
        directories.append(root + u'/' + platform);
    return directories;
}

QStringList uniquePaths(const QStringList& paths)
{
    QStringList result;
    QSet<QString> seen;
    for (const QString& path : paths) {
        if (!seen.contains(path)) {
            seen.insert(path);
            result.append(path);
        }
    }
    return result;
}

QString text(const Json& value)
{
    return decodeUtf8(std::string_view(value.get_ref<const std::string&>()));
}

Manifest readManifest(const QString& path)
{
    const QByteArray bytes = AgentVersionMetadata::readMetadata(path);
    const auto json =
        tryParseJson(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!json || !json->is_object())
        throw MalformedManifest{};
    const auto name = json->find("name");
    const auto version = json->find("version");
    if (name == json->end() || !name->is_string() || version == json->end() || !version->is_string())
        throw MalformedManifest{};
    Manifest manifest{text(*name), text(*version), std::nullopt, std::nullopt};
    const auto bin = json->find("bin");
    if (bin == json->end())
        return manifest;
    if (bin->is_string()) {
        manifest.binPath = text(*bin);
    } else if (bin->is_object()) {
        QHash<QString, QString> commands;
        for (const auto& [command, entry] : bin->items()) {
            if (!entry.is_string())
                throw MalformedManifest{};
            commands.insert(decodeUtf8(std::string_view(command)), text(entry));
        }
        manifest.binCommands = commands;
    } else {
        throw MalformedManifest{};
    }
    return manifest;
}

void requireSameTarget(const QString& url, const QString& target)
{
    if (AgentVersionMetadata::resolveCommand(url) != target)
        throw MetadataFailure(AgentVersionIssue::unsafePath);
}

// The version the npm package `package` under `root` gives the executable `target`.
Candidate npmEvidence(const QString& root, const AgentVersionSources::Package& package, const QString& target,
                      const QString& url, const QString& name)
{
    const QString packageDirectory = root + u'/' + package.name;
    const Manifest manifest = readManifest(packageDirectory + u"/package.json"_s);
    const auto version = AgentVersionMetadata::safeVersion(manifest.version);
    if (manifest.name != package.name || !version)
        throw MetadataFailure(AgentVersionIssue::invalidMetadata);
    std::optional<QString> entry;
    if (manifest.binPath && package.name.section(u'/', -1) == name)
        entry = manifest.binPath;
    else if (manifest.binCommands && manifest.binCommands->contains(name))
        entry = manifest.binCommands->value(name);
    if (!entry || !AgentVersionMetadata::safeRelative(*entry))
        throw MetadataFailure(AgentVersionIssue::invalidMetadata);

    const QStringList directories = packageDirectories(root, package);
    const QString declared = AgentVersionMetadata::resolveCommand(packageDirectory + u'/' + *entry);
    const bool declaredInside =
        std::any_of(directories.cbegin(), directories.cend(),
                    [&](const QString& directory) { return inside(declared, directory); });
    if (declared != target || !declaredInside)
        throw MetadataFailure(AgentVersionIssue::unsafePath);

    if (!inside(target, packageDirectory)) {
        const auto platform = std::find_if(package.platforms.cbegin(), package.platforms.cend(),
                                           [&](const QString& p) { return inside(target, root + u'/' + p); });
        if (platform == package.platforms.cend())
            throw MetadataFailure(AgentVersionIssue::invalidMetadata);
        Manifest platformManifest;
        try {
            platformManifest = readManifest(root + u'/' + *platform + u"/package.json"_s);
        } catch (...) {
            throw MetadataFailure(AgentVersionIssue::invalidMetadata);
        }
        if (platformManifest.name != *platform || platformManifest.version != *version)
            throw MetadataFailure(AgentVersionIssue::invalidMetadata);
    }
    requireSameTarget(url, target);
    return {true, version, AgentVersionSource::npmPackage, AgentVersionIssue::none, package.name, target};
}

Candidate inspectCommand(const QString& url, const QString& name, const AgentVersionSources& sources,
                         const QString& home, const QStringList& npmRoots)
{
    Candidate candidate;
    try {
        candidate.target = AgentVersionMetadata::resolveCommand(url);
    } catch (const MetadataFailure& failure) {
        candidate.issue = failure.issue();
        return candidate;
    }
    const QString target = *candidate.target;
    candidate.found = true;
    candidate.issue = AgentVersionIssue::metadataUnavailable;
    try {
        // Linux executables carry no code signature, so Kimi Code's native build has no
        // evidence of its own: its npm package decides.
        if (!sources.nativeVersionsDirectory.isEmpty() &&
            parentOf(target) == home + u'/' + sources.nativeVersionsDirectory && url != target) {
            if (const auto version =
                    AgentVersionMetadata::safeVersion(target.mid(target.lastIndexOf(u'/') + 1))) {
                const FileDescriptor file(AgentVersionMetadata::openRegular(target, true));
                struct stat status
                {};
                if (::fstat(file.get(), &status) != 0)
                    throw MetadataFailure(AgentVersionIssue::accessDenied);
                requireSameTarget(url, target);
                return {true,         version, AgentVersionSource::nativeVersionLink, AgentVersionIssue::none,
                        std::nullopt, target};
            }
        }
        for (const QString& root : npmRoots) {
            for (const AgentVersionSources::Package& package : sources.packages) {
                const QStringList directories = packageDirectories(root, package);
                if (std::any_of(directories.cbegin(), directories.cend(),
                                [&](const QString& directory) { return inside(target, directory); }))
                    return npmEvidence(root, package, target, url, name);
            }
        }
        const bool expected = inside(target, parentOf(url)) ||
                              std::any_of(npmRoots.cbegin(), npmRoots.cend(),
                                          [&](const QString& root) { return inside(target, root); });
        if (!expected)
            candidate.issue = AgentVersionIssue::unsafePath;
    } catch (const MetadataFailure& failure) {
        // The command is there; only its evidence is missing.
        candidate.issue = failure.issue() == AgentVersionIssue::notFound
                              ? AgentVersionIssue::metadataUnavailable
                              : failure.issue();
    } catch (const MalformedManifest&) {
        candidate.issue = AgentVersionIssue::invalidMetadata;
    }
    return candidate;
}

bool acceptableOwnerAndMode(const struct stat& status)
{
    return (status.st_uid == 0 || status.st_uid == ::geteuid()) && (status.st_mode & 022) == 0;
}

// The 16-hex-digit directory names of the npx cache at `root`, sorted.
QStringList npxEntries(const QString& root)
{
    const int directory = AgentVersionMetadata::openDirectory(root);
    DIR* listing = ::fdopendir(directory);
    if (!listing) {
        const int error = errno;
        ::close(directory);
        throw MetadataFailure::fromErrno(error);
    }
    const auto closeListing = qScopeGuard([listing] { ::closedir(listing); });
    struct stat own
    {};
    if (::fstat(::dirfd(listing), &own) != 0 || !acceptableOwnerAndMode(own))
        throw MetadataFailure(AgentVersionIssue::unsafePath);
    static const QRegularExpression pattern(u"\\A[0-9a-f]{16}\\z"_s);
    QStringList accepted;
    int entries = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(listing);
        if (!entry) {
            if (errno != 0)
                throw MetadataFailure::fromErrno(errno);
            break;
        }
        const QByteArray raw(entry->d_name);
        if (raw == "." || raw == "..")
            continue;
        if (++entries > maximumNpxEntries)
            throw MetadataFailure(AgentVersionIssue::metadataUnavailable);
        const QString name = QFile::decodeName(raw);
        struct stat status
        {};
        if (pattern.match(name).hasMatch() &&
            ::fstatat(::dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(status.st_mode) && acceptableOwnerAndMode(status))
            accepted.append(name);
    }
    std::sort(accepted.begin(), accepted.end());
    return accepted;
}

// The required package as npx left it in its cache.
QList<Candidate> inspectNPX(const AgentVersionSources& sources, const QString& home)
{
    const QString root = home + u"/.npm/_npx"_s;
    QStringList names;
    try {
        names = npxEntries(root);
    } catch (const MetadataFailure& failure) {
        if (failure.issue() == AgentVersionIssue::notFound)
            return {};
        Candidate refused;
        refused.issue = failure.issue();
        return {refused};
    }
    QList<Candidate> candidates;
    for (const QString& name : names) {
        const QString modules = root + u'/' + name + u"/node_modules"_s;
        for (const QString& command : sources.commands) {
            Candidate candidate =
                inspectCommand(modules + u"/.bin/"_s + command, command, sources, home, {modules});
            if (candidate.target && inside(*candidate.target, modules + u'/' + sources.requiredPackage))
                candidates.append(candidate);
        }
    }
    return candidates;
}

AgentVersionObservation merge(const QList<Candidate>& candidates)
{
    AgentVersionObservation observation;
    observation.commandFound =
        std::any_of(candidates.cbegin(), candidates.cend(), [](const Candidate& c) { return c.found; });
    QStringList versions;
    const Candidate* firstVersioned = nullptr;
    for (const Candidate& candidate : candidates) {
        if (!candidate.version)
            continue;
        if (!firstVersioned)
            firstVersioned = &candidate;
        if (!versions.contains(*candidate.version))
            versions.append(*candidate.version);
    }
    const bool unversionedHit = std::any_of(candidates.cbegin(), candidates.cend(),
                                            [](const Candidate& c) { return c.found && !c.version; });
    if (versions.size() > 1 || (versions.size() == 1 && unversionedHit)) {
        observation.issue = AgentVersionIssue::multipleInstallations;
        return observation;
    }
    if (firstVersioned) {
        observation.version = firstVersioned->version;
        observation.source = firstVersioned->source;
        observation.packageName = firstVersioned->package;
        observation.issue = AgentVersionIssue::none;
        return observation;
    }
    for (const AgentVersionIssue issue :
         {AgentVersionIssue::unsafePath, AgentVersionIssue::accessDenied, AgentVersionIssue::invalidMetadata,
          AgentVersionIssue::metadataUnavailable}) {
        if (std::any_of(candidates.cbegin(), candidates.cend(),
                        [issue](const Candidate& c) { return c.issue == issue; })) {
            observation.issue = issue;
            return observation;
        }
    }
    return observation;
}

} // namespace

AgentVersionObservation AgentVersionMetadata::inspect(const AgentProvider& provider, const QString& home,
                                                      const QStringList& commandDirectories)
{
    const AgentVersionSources sources = AgentCatalog::descriptor(provider).versionSources;
    const QStringList& names = sources.commands;
    if (names.isEmpty())
        return {};
    const QString base = physicalAlias(home);
    QStringList directories;
    QStringList npmRoots;
    for (const QString& directory : commandDirectories) {
        const QString physical = physicalAlias(directory);
        directories.append(physical);
        npmRoots.append(parentOf(physical) + u"/lib/node_modules"_s);
    }
    for (const QString& own : sources.commandDirectories)
        directories.append(base + u'/' + own);
    directories = uniquePaths(directories);
    npmRoots = uniquePaths(npmRoots);

    const bool packageRequired = !sources.requiredPackage.isEmpty();
    QList<Candidate> candidates;
    QSet<QString> seen;
    for (const QString& directory : directories) {
        for (const QString& name : names) {
            const QString url = directory + u'/' + name;
            const Candidate candidate = inspectCommand(url, name, sources, base, npmRoots);
            if (!candidate.found && candidate.issue == AgentVersionIssue::notFound)
                continue;
            // Another program may answer to the same name; only the agent's own package counts.
            if (packageRequired &&
                (!candidate.target ||
                 std::none_of(npmRoots.cbegin(), npmRoots.cend(), [&](const QString& root) {
                     return inside(*candidate.target, root + u'/' + sources.requiredPackage);
                 })))
                continue;
            const QString key = candidate.target.value_or(url);
            if (seen.contains(key))
                continue;
            seen.insert(key);
            candidates.append(candidate);
        }
    }
    if (packageRequired && candidates.isEmpty())
        candidates = inspectNPX(sources, base);
    return merge(candidates);
}

} // namespace ferrolune
