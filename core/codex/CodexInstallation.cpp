/*
 * Probes application bundles, then command directories, for Codex and the program to start. A
 * bundle must show the expected identifier before its packaged program, and after that the legacy
 * one, is tried. Programs and manifests taken from a bundle count only if they still lie inside
 * their container once links are resolved. Unreadable or malformed input just means "not found",
 * and the search goes on. The result is a snapshot, so a path may have changed by the time it is
 * used.
 */
#include "core/codex/CodexInstallation.h"

#include "core/codex/BoundedFile.h"
#include "core/codex/CodexPaths.h"
#include "core/codex/InfoPlist.h"
#include "core/json/JsonAccept.h"
#include "core/json/Utf8Text.h"
#include "core/sessions/common/SessionText.h"
#include "platform/CommandDirectories.h"

#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

const QStringList bundleNames{u"Codex.app"_s, u"ChatGPT.app"_s};

// Splitting at "/" leaves an empty piece for a leading, trailing or doubled slash, so "bin/codex"
// passes while "/bin/codex", "bin//codex" and "../codex" do not. This looks at the text alone;
// links are dealt with later by contained().
bool acceptableEntrypoint(const QString& value)
{
    if (value.isEmpty() ||
        SessionText::characterCount(value) > CodexInstallation::maximumEntrypointCharacters ||
        SessionText::holdsControlOrFormat(value))
        return false;
    for (const QStringView piece : QStringView(value).split(u'/')) {
        if (piece.isEmpty() || piece == u"." || piece == u"..")
            return false;
    }
    return true;
}

} // namespace

// A bundle with a program returns at once, with its own path and version, even if an earlier
// bundle without one was already noted. The noted bundle matters only when the search falls
// through to the commands. An empty list, unlike an absent one, searches nothing.
CodexInstallation CodexInstallation::detect(const QString& home,
                                            const std::optional<QStringList>& applicationDirectories,
                                            const std::optional<QStringList>& commandDirectories)
{
    CodexInstallation installation;
    for (const QString& directory : applicationDirectories.value_or(QStringList())) {
        for (const QString& name : bundleNames) {
            const QString bundle = directory + u'/' + name;
            // A missing identifier also compares unequal, so such a bundle is skipped.
            const auto plist = InfoPlist::read(bundle);
            if (!plist || plist->string(u"CFBundleIdentifier"_s) != bundleIdentifier)
                continue;
            const auto version = safeVersion(plist->string(u"CFBundleShortVersionString"_s));
            // Only the first matching bundle is kept; later ones must not replace its path or
            // version.
            if (!installation.applicationPath) {
                installation.applicationPath = bundle;
                installation.version = version;
            }
            const QString cliDirectory = bundle + u"/Contents/Resources/codex-cli"_s;
            // The fixed path stands in only when no acceptable entrypoint is declared. A declared
            // one that turns out not to be executable leads on to the legacy program, not to
            // bin/codex.
            const QString packaged =
                declaredEntrypoint(cliDirectory).value_or(cliDirectory + u"/bin/codex"_s);
            if (executable(packaged, bundle))
                return {bundle, packaged, version, ExecutableSource::packagedCLI};
            const QString legacy = bundle + u"/Contents/Resources/codex"_s;
            if (executable(legacy, bundle))
                return {bundle, legacy, version, ExecutableSource::legacyBundle};
        }
    }
    for (const QString& directory : commandDirectories.value_or(CommandDirectories::standard(home))) {
        const QString candidate = directory + u"/codex"_s;
        // Commands have no container, so a link to anywhere is accepted. The version reported
        // beside a command is still that of the noted bundle, if any, not the command's own.
        if (executable(candidate, std::nullopt)) {
            installation.executablePath = candidate;
            installation.source = ExecutableSource::command;
            return installation;
        }
    }
    return installation;
}

// Does not look at executablePath, so ask only once it is known to be empty.
CodexReadError CodexInstallation::unavailableError() const
{
    return CodexReadError(applicationPath ? CodexReadError::Case::connectionProgramUnavailable
                                          : CodexReadError::Case::notInstalled);
}

// Paths appear only as true or false, which keeps directory and user names out of the text.
QString CodexInstallation::diagnosticSummary() const
{
    const auto flag = [](bool value) { return value ? u"true"_s : u"false"_s; };
    return u"applicationFound="_s + flag(applicationPath.has_value()) + u"; executableFound="_s +
           flag(executablePath.has_value()) + u"; executableSource="_s +
           (source ? rawValueString(*source) : u"none"_s) + u"; appVersion="_s +
           version.value_or(u"unknown"_s);
}

std::optional<QString> CodexInstallation::declaredEntrypoint(const QString& cliDirectory)
{
    const QString manifestPath = cliDirectory + u"/codex-package.json"_s;
    // The manifest itself may be a link, so it is checked before it is opened.
    if (!contained(manifestPath, cliDirectory))
        return std::nullopt;
    const auto bytes = BoundedFile::read(manifestPath, maximumManifestBytes);
    if (!bytes)
        return std::nullopt;
    const auto manifest =
        tryParseJson(std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())));
    if (!manifest || !manifest->is_object())
        return std::nullopt;
    const auto entry = manifest->find("entrypoint");
    if (entry == manifest->end() || !entry->is_string())
        return std::nullopt;
    const QString value = decodeUtf8(std::string_view(entry->get_ref<const std::string&>()));
    if (!acceptableEntrypoint(value))
        return std::nullopt;
    const QString candidate = cliDirectory + u'/' + value;
    // Returns the path as joined, not as resolved. It need not exist; executable() finds that out.
    return contained(candidate, cliDirectory) ? std::optional(candidate) : std::nullopt;
}

// The added slash keeps "/x/Codex.app2" from counting as inside "/x/Codex.app", and the container
// from counting as inside itself.
bool CodexInstallation::contained(const QString& candidate, const QString& container)
{
    return CodexPaths::resolved(candidate).startsWith(CodexPaths::resolved(container) + u'/');
}

bool CodexInstallation::executable(const QString& candidate, const std::optional<QString>& container)
{
    if (container && !contained(candidate, *container))
        return false;
    const QByteArray path = QFile::encodeName(candidate);
    struct stat status
    {};
    // Directories can carry execute permission too, so access() alone would accept them.
    if (::stat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    return ::access(path.constData(), X_OK) == 0;
}

// One bad character rejects the whole version instead of being stripped: "1.2.0-beta+3" passes,
// "1.2 (3)" fails at the space.
std::optional<QString> CodexInstallation::safeVersion(const std::optional<QString>& version)
{
    if (!version || version->isEmpty() || version->size() > maximumVersionCharacters)
        return std::nullopt;
    for (const QChar character : *version) {
        const char16_t unit = character.unicode();
        const bool allowed = (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'z') ||
                             (unit >= u'A' && unit <= u'Z') || unit == u'.' || unit == u'-' || unit == u'+';
        if (!allowed)
            return std::nullopt;
    }
    return version;
}

} // namespace ferrolune
