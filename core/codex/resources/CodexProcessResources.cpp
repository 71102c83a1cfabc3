/*
 * Locates the command-line program and the bundle around it, then walks the process table for
 * processes that run this program as children of the bundle's main executable. Each lookup depends
 * on the one before, so without an installation, a bundle or a main executable the result is
 * empty. A process that cannot be read in full is skipped, while the others still count.
 */
#include "core/codex/resources/CodexProcessResources.h"

#include "core/codex/CodexInstallation.h"
#include "core/codex/CodexPaths.h"
#include "core/codex/InfoPlist.h"
#include "platform/ProcessTable.h"

#include <QDir>
#include <QFileInfo>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace ferrolune {

namespace {

// The main executable of a bundle carrying Codex's identifier.
std::optional<QString> mainExecutable(const QString& bundle)
{
    const auto plist = InfoPlist::read(bundle);
    if (!plist || plist->string(u"CFBundleIdentifier"_s) != CodexInstallation::bundleIdentifier)
        return std::nullopt;
    const auto name = plist->string(u"CFBundleExecutable"_s);
    // The name must be a single path component: a slash or ".." could lead out of the MacOS
    // folder, and "." names the folder itself.
    if (!name || name->isEmpty() || name->contains(u'/') || *name == u"."_s || *name == u".."_s)
        return std::nullopt;
    const QString path = bundle + u"/Contents/MacOS/"_s + *name;
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return path;
}

} // namespace

CodexProcessResources::Probe CodexProcessResources::Probe::standard()
{
    return {QDir::homePath(), std::nullopt, std::nullopt};
}

std::optional<QString> CodexProcessResources::bundle(const QString& executable,
                                                     const std::optional<QString>& application)
{
    if (application && CodexInstallation::contained(executable, *application))
        return application;
    QString folder = QFileInfo(executable).path();
    // Climbs from the innermost folder: /Applications/A.app/Contents/Resources/tool passes
    // Resources and Contents and returns /Applications/A.app. Going up from "/" or "." leads
    // nowhere new, so without these tests the loop would not end.
    while (!folder.isEmpty() && folder != u"/"_s && folder != u"."_s) {
        if (folder.endsWith(u".app"_s))
            return folder;
        folder = QFileInfo(folder).path();
    }
    return std::nullopt;
}

std::vector<AgentProcessMeasurement> CodexProcessResources::sample(const Probe& probe)
{
    const auto installation =
        CodexInstallation::detect(probe.home, probe.applicationDirectories, probe.commandDirectories);
    // A command line outside an application bundle is not the desktop app's.
    if (!installation.executablePath || !installation.executablePath->contains(u".app/Contents/Resources/"_s))
        return {};
    const auto application = bundle(*installation.executablePath, installation.applicationPath);
    const auto parentExecutable = application ? mainExecutable(*application) : std::nullopt;
    if (!parentExecutable)
        return {};
    // The kernel names executables with their links resolved.
    const QString program = CodexPaths::resolved(*installation.executablePath);
    const QString parentProgram = CodexPaths::resolved(*parentExecutable);

    const std::vector<pid_t> pids = ProcessTable::processIDs();
    if (pids.empty() || pids.size() > largestProcessCount)
        return {};
    std::vector<AgentProcessMeasurement> measurements;
    for (const pid_t pid : pids) {
        if (ProcessTable::executable(pid) != program)
            continue;
        const auto ids = ProcessTable::userIDs(pid);
        const auto stat = ProcessTable::stat(pid);
        // The parent test leaves out the same program started from elsewhere, such as a shell.
        if (!ids || ids->effective != ::getuid() || !stat ||
            ProcessTable::executable(stat->parent) != parentProgram)
            continue;
        // The process may exit between these separate reads; a missing value drops it instead of
        // counting it as zero.
        const auto resident = ProcessTable::residentBytes(pid);
        if (!resident)
            continue;
        // The reducer matches samples by this text. Pid 412 started at 1700 s and 25 µs becomes
        // "412:1700:25", so a later process that reuses pid 412 is not measured against the old
        // one's counter.
        measurements.push_back({QString::number(pid) + u':' + QString::number(stat->startSeconds()) + u':' +
                                    QString::number(stat->startMicroseconds()),
                                stat->cpuNanoseconds, *resident});
    }
    return measurements;
}

} // namespace ferrolune
