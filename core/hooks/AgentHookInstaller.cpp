#include "core/hooks/AgentHookInstaller.h"

#include "HookDigest.h"
#include "core/hooks/AgentConfigSnapshot.h"
#include "core/hooks/AgentHookInstallerFiles.h"
#include "hooksupport/AgentHookDirectory.h"
#include "hooksupport/AgentHookFailure.h"
#include "hooksupport/Uuid.h"

#include <cstdlib>
#include <fcntl.h>
#include <list>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace ferrolune {

using namespace hookinstall;

namespace {

using Case = AgentHookInstallErrorCase;
using nlohmann::json;

constexpr const char* toolName = "ferrolune-hook";
constexpr const char* ownerName = ".ferrolune-hook-owner.json";

bool within(const std::string& path, const std::string& directory)
{
    return path == directory || path.starts_with(directory + "/");
}

std::string parentOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string freshName(std::string_view prefix)
{
    try {
        return std::string(prefix) + Uuid::random().text();
    } catch (const AgentHookFailure&) {
        fail(Case::io);
    }
}

bool sameFile(const std::optional<FileSnapshot>& left, const std::optional<FileSnapshot>& right)
{
    if (!left || !right)
        return !left && !right;
    return left->identity() == right->identity() && left->hash() == right->hash();
}

std::optional<FileSnapshot> quietly(int directory, const std::string& name, std::size_t limit, mode_t mode)
{
    try {
        return snapshot(directory, name, limit, mode);
    } catch (const AgentHookInstallError&) {
        return std::nullopt;
    }
}

// The temporary names an install made go on the way out, unless one holds a file that must survive.
class Temporaries final
{
public:
    explicit Temporaries(int directory) : m_directory(directory) {}
    ~Temporaries()
    {
        for (const auto& [name, preserve] : m_names) {
            if (!preserve)
                ::unlinkat(m_directory, name.c_str(), 0);
        }
    }
    Temporaries(const Temporaries&) = delete;
    Temporaries& operator=(const Temporaries&) = delete;

    // The flag stays where it is while more names are added.
    bool& add(const std::string& name) { return m_names.emplace_back(name, false).second; }

private:
    int m_directory;
    std::list<std::pair<std::string, bool>> m_names;
};

void retainConflict(const AgentHookDirectory& bin, const std::string& temporary, bool& preserve)
{
    preserve = true;
    const AgentHookDirectory conflicts = bin.child("conflicts", true);
    exactDirectoryPermissions(conflicts.descriptor());
    if (FileDescriptor file(
            ::openat(bin.descriptor(), temporary.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
        file.valid()) {
        struct stat status
        {};
        if (::fstat(file.get(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::getuid() &&
            status.st_nlink == 1 && ::fchmod(file.get(), 0600) != 0)
            fail(Case::recoveryRequired);
    }
    try {
        rename(bin.descriptor(), temporary, conflicts.descriptor(), freshName("") + ".conflict", false);
    } catch (const AgentHookInstallError&) {
        fail(Case::recoveryRequired);
    }
    preserve = false;
    ::fsync(conflicts.descriptor());
    ::fsync(bin.descriptor());
}

} // namespace

struct AgentHookInstaller::Source
{
    std::string bytes;
    std::string hash;
    std::string infoHash;
    AgentHookVerifiedSignature identity;
    std::string profile;
};

struct AgentHookInstaller::Existing
{
    std::optional<FileSnapshot> helper;
    std::optional<FileSnapshot> ownership;
    // The tool is this build's but its record is missing or names another tool: only a new record
    // is needed, which an interrupted install leaves behind.
    bool needsRecord = false;
};

void AgentHookInstaller::validatePair(const AgentHookVerifiedSignature& app,
                                      const AgentHookVerifiedSignature& helper, const std::string& profile,
                                      bool signatureRequired)
{
    if (helper.identifier != app.identifier + ".hook" || helper.team != app.team)
        fail(Case::wrongIdentity);
    const bool adHocPair = app.adHoc && helper.adHoc && !app.team;
    const bool trusted =
        profile == "production"
            ? (!app.adHoc && !helper.adHoc && app.developerID && helper.developerID && app.hardenedRuntime &&
               helper.hardenedRuntime && app.team && !app.team->empty()) ||
                  (!signatureRequired && adHocPair)
            : adHocPair;
    if (!trusted)
        fail(Case::untrustedSignature);
}

std::string AgentHookInstaller::dataDirectoryDefault() const
{
    if (!defaultDataDirectory.empty())
        return defaultDataDirectory;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    const std::string base = xdg && *xdg == '/' ? xdg : std::string(home ? home : "") + "/.local/share";
    return base + "/Ferrolune";
}

AgentHookInstaller::Source AgentHookInstaller::source(const std::string& appBundle,
                                                      const std::string& dataRoot) const
{
    validateAbsolute(appBundle);
    validateAbsolute(dataRoot);
    if (within(appBundle, dataRoot) || within(dataRoot, appBundle))
        fail(Case::unsafePath);
    const FileDescriptor bundle = openDirectory(appBundle);
    const FileSnapshot info = snapshot(bundle.get(), "build-info.json", infoLimit, std::nullopt);
    const json keys = json::parse(info.bytes);
    const auto text = [&](const char* key) -> std::optional<std::string> {
        if (!keys.is_object() || !keys.contains(key) || !keys[key].is_string())
            return std::nullopt;
        return keys[key].get<std::string>();
    };
    const auto identifier = text("CFBundleIdentifier");
    const auto profile = text("FerroluneBuildProfile");
    if (!identifier || !profile)
        fail(Case::invalidProfile);
    if (*profile == "production") {
        if (*identifier != productionBundleIdentifier || keys.contains("FerroluneDataDirectory"))
            fail(Case::invalidProfile);
    } else if (*profile == "qa" || *profile == "preview" || *profile == "developer") {
        const auto dataDirectory = text("FerroluneDataDirectory");
        if (*identifier != previewBundleIdentifier || !dataDirectory)
            fail(Case::invalidProfile);
        validateAbsolute(*dataDirectory);
        if (within(*dataDirectory, dataDirectoryDefault()) || !within(dataRoot, *dataDirectory))
            fail(Case::invalidProfile);
    } else {
        fail(Case::invalidProfile);
    }
    const FileSnapshot tool = snapshot(bundle.get(), toolName, toolLimit, std::nullopt);
    const AgentHookVerifiedSignature app = verify(appBundle);
    if (app.identifier != *identifier)
        fail(Case::wrongIdentity);
    validatePair(app, verify(appBundle + "/" + toolName), *profile, signatureRequired);
    if (snapshot(bundle.get(), "build-info.json", infoLimit, std::nullopt).bytes != info.bytes ||
        snapshot(bundle.get(), toolName, toolLimit, std::nullopt).bytes != tool.bytes)
        fail(Case::conflict);
    verifyBinding(bundle.get(), appBundle);
    return {tool.bytes, tool.hash(), info.hash(), app, *profile};
}

AgentHookInstaller::Existing AgentHookInstaller::existing(const std::string& dataRoot,
                                                          const Source& source) const
{
    struct stat status
    {};
    if (::lstat(dataRoot.c_str(), &status) != 0) {
        if (errno != ENOENT)
            fail(Case::unsafePath);
        openDirectory(parentOf(dataRoot));
        return {};
    }
    const AgentHookDirectory root(dataRoot, false);
    exactDirectoryPermissions(root.descriptor());
    if (!exists(root.descriptor(), "bin"))
        return {};
    const AgentHookDirectory bin = root.child("bin", false);
    exactDirectoryPermissions(bin.descriptor());
    const bool hasTool = exists(bin.descriptor(), toolName);
    const bool hasRecord = exists(bin.descriptor(), ownerName);
    if (!hasTool && !hasRecord)
        return {};
    if (!hasTool)
        fail(Case::conflict);
    Existing result;
    result.helper = snapshot(bin.descriptor(), toolName, toolLimit, 0700);
    const bool ours = result.helper->hash() == source.hash;
    if (!hasRecord) {
        if (!ours)
            fail(Case::conflict);
        result.needsRecord = true;
        return result;
    }
    result.ownership = snapshot(bin.descriptor(), ownerName, ownerLimit, 0600);
    const json record = json::parse(result.ownership->bytes, nullptr, false);
    const auto field = [&](const char* key) {
        return record.is_object() ? record.value(key, json()) : json();
    };
    const json team = source.identity.team ? json(*source.identity.team) : json();
    const bool sameBuild = field("schemaVersion") == 1 &&
                           field("bundleIdentifier") == source.identity.identifier && field("team") == team &&
                           field("profile") == source.profile;
    if (!sameBuild)
        fail(Case::conflict);
    if (field("sha256") != result.helper->hash()) {
        if (!ours)
            fail(Case::conflict);
        result.needsRecord = true;
    }
    return result;
}

AgentHookInstallPlan AgentHookInstaller::plan(const std::string& appBundle, const std::string& dataRoot) const
{
    const Source found = source(appBundle, dataRoot);
    const Existing installed = existing(dataRoot, found);
    AgentHookInstallPlan plan;
    plan.appBundle = appBundle;
    plan.dataRoot = dataRoot;
    plan.sourceHash = found.hash;
    plan.bundleIdentifier = found.identity.identifier;
    plan.sourceInfoHash = found.infoHash;
    plan.team = found.identity.team;
    plan.profile = found.profile;
    if (installed.helper) {
        plan.previousInstalledHash = installed.helper->hash();
        plan.previousIdentity = installed.helper->identity();
    }
    if (installed.ownership) {
        plan.ownershipHash = installed.ownership->hash();
        plan.ownershipIdentity = installed.ownership->identity();
    }
    return plan;
}

namespace {

// Brings temporary `temporary` to `final` in `bin`: an exclusive rename when nothing was there,
// otherwise a swap whose displaced file must be `expected`; anything else is swapped back or kept.
void exchange(const AgentHookDirectory& bin, const std::string& temporary, const std::string& final,
              const std::optional<FileSnapshot>& expected, const FileSnapshot& fresh, mode_t mode,
              bool& preserve, const std::function<void()>& beforeRecovery)
{
    if (!expected) {
        rename(bin.descriptor(), temporary, bin.descriptor(), final, false);
        return;
    }
    rename(bin.descriptor(), temporary, bin.descriptor(), final, true);
    if (sameFile(quietly(bin.descriptor(), temporary, toolLimit, mode), expected))
        return;
    if (beforeRecovery)
        beforeRecovery();
    if (sameFile(quietly(bin.descriptor(), final, toolLimit, mode), fresh) &&
        ::renameat2(bin.descriptor(), temporary.c_str(), bin.descriptor(), final.c_str(), RENAME_EXCHANGE) ==
            0 &&
        sameFile(quietly(bin.descriptor(), temporary, toolLimit, mode), fresh)) {
        ::fsync(bin.descriptor());
        fail(Case::conflict);
    }
    retainConflict(bin, temporary, preserve);
    fail(Case::recoveryRequired);
}

// Keeps a copy of the tool being replaced as "ferrolune-hook.previous-<sha>", written under a
// temporary name first so that an interruption never leaves a partial copy under that name. A
// partial copy an older install left there, a prefix of the tool, is ours and is replaced.
void keepPrevious(const AgentHookDirectory& bin, Temporaries& temporaries, const FileSnapshot& current)
{
    const std::string previous = std::string(toolName) + ".previous-" + current.hash();
    std::optional<FileSnapshot> leftover;
    if (exists(bin.descriptor(), previous)) {
        leftover = snapshot(bin.descriptor(), previous, toolLimit, 0700);
        if (leftover->hash() == current.hash())
            return;
        const bool partial = leftover->bytes.size() < current.bytes.size() &&
                             current.bytes.compare(0, leftover->bytes.size(), leftover->bytes) == 0;
        if (!partial)
            fail(Case::conflict);
    }
    const std::string copy = freshName(AgentHookInstaller::temporaryPrefix);
    bool& preserve = temporaries.add(copy);
    writeExclusive(current.bytes, bin.descriptor(), copy, 0700);
    rename(bin.descriptor(), copy, bin.descriptor(), previous, leftover.has_value());
    // The displaced partial copy now carries the temporary name and goes with it.
    if (leftover && !sameFile(quietly(bin.descriptor(), copy, toolLimit, 0700), leftover)) {
        preserve = true;
        fail(Case::conflict);
    }
}

} // namespace

AgentHookInstallation AgentHookInstaller::install(const AgentHookInstallPlan& plan) const
{
    const Source found = source(plan.appBundle, plan.dataRoot);
    if (found.hash != plan.sourceHash || found.infoHash != plan.sourceInfoHash ||
        found.identity.identifier != plan.bundleIdentifier || found.identity.team != plan.team ||
        found.profile != plan.profile)
        fail(Case::conflict);
    const AgentHookDirectory root(plan.dataRoot, true);
    exactDirectoryPermissions(root.descriptor());
    std::optional<AgentHookFileLock> lock;
    try {
        lock.emplace(root.lock("hook-install.lock", true));
    } catch (const AgentHookFailure& failure) {
        if (failure.reason() == AgentHookFailureCase::busy)
            fail(Case::busy);
        throw;
    }

    const Existing before = existing(plan.dataRoot, found);
    const auto asPlanned = [](const std::optional<FileSnapshot>& file, const std::optional<std::string>& hash,
                              const std::optional<AgentHookFileIdentity>& identity) {
        return file ? hash == file->hash() && identity == file->identity() : !hash && !identity;
    };
    if (!asPlanned(before.helper, plan.previousInstalledHash, plan.previousIdentity) ||
        !asPlanned(before.ownership, plan.ownershipHash, plan.ownershipIdentity))
        fail(Case::conflict);
    const AgentHookDirectory bin = root.child("bin", true);
    exactDirectoryPermissions(bin.descriptor());
    verifyBinding(root.descriptor(), plan.dataRoot);
    const std::string binPath = plan.dataRoot + "/bin";
    const std::string executable = binPath + "/" + toolName;
    Temporaries temporaries(bin.descriptor());

    json record = {{"schemaVersion", 1},
                   {"bundleIdentifier", plan.bundleIdentifier},
                   {"profile", plan.profile},
                   {"sha256", plan.sourceHash}};
    if (plan.team)
        record["team"] = *plan.team;
    // The record is written before the tool moves, so a full disk cannot part the two.
    const auto writeRecord = [&] {
        const std::string name = freshName(ownerTemporaryPrefix);
        bool& preserve = temporaries.add(name);
        writeExclusive(record.dump(), bin.descriptor(), name, 0600);
        return std::pair<std::string, bool*>(name, &preserve);
    };

    if (before.helper && before.helper->hash() == plan.sourceHash) {
        validatePair(found.identity, verify(executable), plan.profile, signatureRequired);
        if (before.needsRecord) {
            const auto [name, preserve] = writeRecord();
            const FileSnapshot fresh = snapshot(bin.descriptor(), name, toolLimit, 0600);
            exchange(bin, name, ownerName, before.ownership, fresh, 0600, *preserve, beforeRecoveryExchange);
            if (::fsync(bin.descriptor()) != 0)
                fail(Case::io);
        }
        return {executable, plan.sourceHash, false};
    }

    const std::string temporary = freshName(temporaryPrefix);
    bool& preserveTool = temporaries.add(temporary);
    writeExclusive(found.bytes, bin.descriptor(), temporary, 0700);
    validatePair(found.identity, verify(binPath + "/" + temporary), plan.profile, signatureRequired);
    if (snapshot(bin.descriptor(), temporary, toolLimit, 0700).hash() != plan.sourceHash)
        fail(Case::conflict);
    verifyBinding(root.descriptor(), plan.dataRoot);
    verifyBinding(bin.descriptor(), binPath);
    const Existing again = existing(plan.dataRoot, found);
    if (!sameFile(again.helper, before.helper) || !sameFile(again.ownership, before.ownership))
        fail(Case::conflict);
    if (before.helper)
        keepPrevious(bin, temporaries, snapshot(bin.descriptor(), toolName, toolLimit, 0700));
    const auto [ownerTemporary, preserveOwner] = writeRecord();
    const FileSnapshot freshOwner = snapshot(bin.descriptor(), ownerTemporary, toolLimit, 0600);
    const FileSnapshot freshTool = snapshot(bin.descriptor(), temporary, toolLimit, 0700);
    if (beforeExecutableExchange)
        beforeExecutableExchange();
    exchange(bin, temporary, toolName, before.helper, freshTool, 0700, preserveTool, beforeRecoveryExchange);
    exchange(bin, ownerTemporary, ownerName, before.ownership, freshOwner, 0600, *preserveOwner,
             beforeRecoveryExchange);
    if (::fsync(bin.descriptor()) != 0)
        fail(Case::io);
    return {executable, freshTool.hash(), true};
}

AgentHookInstaller::AgentHookInstaller()
    : verify(builtInSignature(bundleIdentifier, FERROLUNE_HOOK_SHA256, FERROLUNE_RELEASE_PUBLIC_KEY)),
      signatureRequired(std::string_view(FERROLUNE_RELEASE_PUBLIC_KEY).size() > 0)
{}

} // namespace ferrolune
