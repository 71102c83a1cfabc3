// Carrying out a confirmed plan: consent, both locks, re-check, backup, records, replacement.
#include "core/hooks/AgentConfigError.h"
#include "core/hooks/AgentConfigFiles.h"
#include "core/hooks/AgentConfigIntegration.h"
#include "hooksupport/AgentHookDirectory.h"

#include <QDateTime>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrolune {

namespace {

using Case = AgentConfigErrorCase;
using json = nlohmann::json;

constexpr int readFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;

// Held for the whole apply and released (never deleted) on the way out.
FileDescriptor lockFile(int directory, const char* name, bool checkACL)
{
    FileDescriptor lock(
        ::openat(directory, name, O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!lock.valid())
        throw AgentConfigError(ioFailureOr(errno, Case::unsafePath));
    struct stat status
    {};
    if (::fstat(lock.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::getuid() ||
        status.st_nlink != 1 || (status.st_mode & 07777) != 0600 ||
        static_cast<std::size_t>(status.st_size) > AgentConfigFiles::sizeLimit ||
        (checkACL && !AgentHookDirectory::restrictedACL(lock.get(), false)))
        throw AgentConfigError(Case::unsafePath);
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
        throw AgentConfigError(errno == EWOULDBLOCK ? Case::busy : Case::unsafePath);
    return lock;
}

// The record written before the exchange: the new entries, and beside them those the exchange
// takes out, with the generations that wrote them.
std::optional<AgentConfigOwnership> pendingOwnership(const AgentConfigTransformation& transformation,
                                                     const std::optional<AgentConfigOwnership>& ownership)
{
    if (!transformation.ownership)
        return std::nullopt;
    AgentConfigOwnership pending = *transformation.ownership;
    if (!ownership || !ownership->active)
        return pending;
    pending.previousHooks = transformation.supersededHooks;
    pending.previousStatusLines = transformation.supersededStatusLines;
    std::vector<std::string> candidates = ownership->previousGenerations;
    candidates.insert(candidates.begin(), ownership->generation);
    for (const auto& generation : candidates) {
        const std::string word = "'" + generation + "'";
        const auto writes = [&](const std::string& value) {
            // The canonical JSON of an entry holds its command line, which names its generation.
            return value.find(word) != std::string::npos;
        };
        bool used =
            std::any_of(pending.previousStatusLines.begin(), pending.previousStatusLines.end(), writes);
        for (const auto& hook : pending.previousHooks)
            used = used || writes(hook.value);
        if (used && std::find(pending.previousGenerations.begin(), pending.previousGenerations.end(),
                              generation) == pending.previousGenerations.end())
            pending.previousGenerations.push_back(generation);
    }
    if (pending.previousGenerations.empty()) {
        pending.previousHooks.clear();
        pending.previousStatusLines.clear();
    }
    return pending;
}

// What an interrupted apply of this provider left in the directories it writes to; the
// operation lock keeps every other apply of it out.
void removeTemporariesOfEarlierApplies(const AgentConfigFiles& guard, int privateDirectory,
                                       const std::string& target)
{
    AgentConfigFiles::removeTemporaries(privateDirectory);
    if (const FileDescriptor backups(
            ::openat(privateDirectory, "backups", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        backups.valid())
        AgentConfigFiles::removeTemporaries(backups.get());
    try {
        const FileDescriptor agent = guard.directory(target.substr(0, target.rfind('/')), false, false);
        AgentConfigFiles::removeTemporaries(agent.get());
    } catch (const MissingDirectory&) {
    }
}

std::optional<std::string> fingerprintOf(const std::optional<AgentConfigSnapshot>& snapshot)
{
    return snapshot ? std::optional<std::string>(snapshot->fingerprint()) : std::nullopt;
}

} // namespace

void AgentConfigIntegration::writeConnection(AgentConfigProvider provider, bool enabled,
                                             const std::string& generation) const
{
    const json record = {{"enabled", enabled}, {"generation", generation}, {"schemaVersion", 1}};
    files().privateWrite(record.dump(2), privateDirectory(provider) + "/connection.json");
}

std::string AgentConfigIntegration::saveBackup(const AgentConfigSnapshot& snapshot,
                                               AgentConfigProvider provider, const std::string& planID) const
{
    const std::string path = privateDirectory(provider) + "/backups/" + planID +
                             (support(provider).entry == AgentHookSupport::Entry::toml ? ".toml" : ".json");
    if (files().snapshot(path, true))
        throw AgentConfigError(Case::changed);
    files().privateWrite(snapshot.bytes, path);
    const json metadata = {
        {"createdAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString()},
        {"schemaVersion", 1},
        {"sha256", snapshot.fingerprint()},
        {"targetPath", target(provider)},
    };
    files().privateWrite(metadata.dump(2), path + ".metadata.json");
    return path;
}

AgentConfigReceipt AgentConfigIntegration::apply(const AgentConfigPlan& plan,
                                                 const AgentConfigConsent& consent) const
{
    const AgentConfigProvider provider = plan.provider;
    if (consent.planID != plan.id || consent.provider != provider || !consent.permitsPrivateBackup ||
        plan.editorIdentity != identity() || plan.targetPath != target(provider))
        throw AgentConfigError(Case::consentRequired);
    validateRoots();
    const AgentConfigFiles guard = files();
    const std::string directory = privateDirectory(provider);
    const FileDescriptor privateDescriptor = guard.directory(directory, true, true);
    const FileDescriptor operationLock = lockFile(privateDescriptor.get(), ".operation.lock", false);
    const FileDescriptor connectionLock = lockFile(privateDescriptor.get(), "connection.lock", true);
    removeTemporariesOfEarlierApplies(guard, privateDescriptor.get(), plan.targetPath);

    const auto file = guard.snapshot(plan.targetPath, false);
    const auto ownershipFile = guard.snapshot(ownershipPath(provider), true);
    const bool fileAsPlanned =
        file ? plan.originalSHA256 == file->fingerprint() && plan.originalIdentity == file->identity()
             : !plan.originalSHA256 && !plan.originalIdentity;
    if (!fileAsPlanned || plan.ownershipSHA256 != fingerprintOf(ownershipFile))
        throw AgentConfigError(Case::changed);
    const auto ownership = decodeOwnership(ownershipFile);
    const auto bytes = file ? std::optional<std::string>(file->bytes) : std::nullopt;
    const auto transformation =
        transform(bytes, provider, plan.operation, plan.requestStatusLine, plan.generation, ownership);
    if (transformation.statusLineEnabled != plan.statusLineEnabled ||
        transformation.changed != plan.hasChanges)
        throw AgentConfigError(Case::changed);

    AgentConfigReceipt receipt;
    receipt.provider = provider;
    receipt.originalSHA256 = plan.originalSHA256;
    receipt.generation = plan.generation;
    receipt.warnings = transformation.warnings;
    const bool remove = plan.operation == AgentConfigOperation::remove;
    const std::string inactive =
        AgentConfigOwnership{
            1,  provider, plan.targetPath, plan.generation, {}, std::nullopt, true, false, true, {}, {},
            {}, {}}
            .encoded();
    if (!transformation.changed) {
        if (remove && ownership && ownership->active) {
            writeConnection(provider, false, plan.generation);
            guard.privateWrite(inactive, ownershipPath(provider));
        }
        receipt.resultingSHA256 = fingerprintOf(file);
        return receipt;
    }

    if (!remove) {
        // Only status is needed: the installed helper is far larger than any configuration file.
        const FileDescriptor bin =
            guard.directory(launcherPath.substr(0, launcherPath.rfind('/')), false, false);
        FileDescriptor launcher(::openat(bin.get(), "ferrolune-hook", readFlags));
        struct stat status
        {};
        if (!launcher.valid() || ::fstat(launcher.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
            status.st_uid != ::getuid() || status.st_nlink != 1 ||
            (status.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (status.st_mode & 0111) == 0 ||
            !AgentHookDirectory::restrictedACL(launcher.get(), false))
            throw AgentConfigError(Case::unsafePath);
    }
    if (file)
        receipt.backupPath = saveBackup(*file, provider, plan.id);
    const std::string statusLinePath = directory + "/original-statusline.json";
    const std::string connectionPath = directory + "/connection.json";
    const auto savedStatusLine = guard.snapshot(statusLinePath, true);
    const auto savedConnection = guard.snapshot(connectionPath, true);
    if (transformation.saveOriginalStatusLine) {
        const json record = {{"schemaVersion", 1},
                             {"statusLine", transformation.originalStatusLine.value_or(json())}};
        guard.privateWrite(record.dump(2), statusLinePath);
    }
    // Until the exchange is done the file may still hold the entries this change takes out.
    const auto pending = pendingOwnership(transformation, ownership);
    if (pending)
        guard.privateWrite(pending->encoded(), ownershipPath(provider));
    if (remove)
        writeConnection(provider, false, plan.generation);

    try {
        guard.replace(plan.targetPath, transformation.bytes, file, false, beforeConfigurationExchange,
                      beforeConflictRecovery, directory + "/recovery");
    } catch (...) {
        const auto quietly = [](auto&& write) {
            try {
                write();
            } catch (...) {
            }
        };
        if (ownershipFile)
            quietly([&] { guard.privateWrite(ownershipFile->bytes, ownershipPath(provider)); });
        if (savedStatusLine)
            quietly([&] { guard.privateWrite(savedStatusLine->bytes, statusLinePath); });
        std::optional<AgentConfigSnapshot> now;
        quietly([&] { now = guard.snapshot(connectionPath, true); });
        std::optional<AgentHookConnection> current;
        quietly([&] {
            if (now)
                current = AgentHookConnection::decode(now->bytes);
        });
        const bool ours = current && current->generation == plan.generation;
        const bool unchanged = fingerprintOf(now) == fingerprintOf(savedConnection);
        const bool restore = ours ? (!current->enabled || unchanged) : unchanged;
        if (restore) {
            quietly([&] {
                if (savedConnection)
                    guard.privateWrite(savedConnection->bytes, connectionPath);
                else
                    writeConnection(provider, false, plan.generation);
            });
        }
        throw;
    }
    if (remove)
        guard.privateWrite(inactive, ownershipPath(provider));
    else if (pending && *pending != *transformation.ownership)
        guard.privateWrite(transformation.ownership->encoded(), ownershipPath(provider));
    if (!remove)
        writeConnection(provider, true, plan.generation);
    receipt.changed = true;
    receipt.resultingSHA256 = sha256Hex(transformation.bytes);
    return receipt;
}

} // namespace ferrolune
