#pragma once

#include "core/hooks/AgentHookInstallError.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ferrolune {

// What a code check proved about the application or the relay tool.
struct AgentHookVerifiedSignature
{
    std::string identifier;
    std::optional<std::string> team;
    bool adHoc = false;
    bool hardenedRuntime = false;
    bool developerID = false;

    friend bool operator==(const AgentHookVerifiedSignature&, const AgentHookVerifiedSignature&) = default;
};

// Device and inode of a file that was read.
struct AgentHookFileIdentity
{
    std::int32_t device = 0;
    std::uint64_t inode = 0;

    friend bool operator==(const AgentHookFileIdentity&, const AgentHookFileIdentity&) = default;
};

// Everything an install will check again: the source and what it replaces, by content and identity.
struct AgentHookInstallPlan
{
    std::string appBundle;
    std::string dataRoot;
    std::string sourceHash;
    std::optional<std::string> previousInstalledHash;
    std::string bundleIdentifier;
    std::string sourceInfoHash;
    std::optional<std::string> ownershipHash;
    std::optional<AgentHookFileIdentity> previousIdentity;
    std::optional<AgentHookFileIdentity> ownershipIdentity;
    std::optional<std::string> team;
    std::string profile;
};

struct AgentHookInstallation
{
    std::string executablePath;
    std::string sha256;
    bool didChange = false;
};

// Puts the application's relay tool at <hook data root>/bin/ferrolune-hook and keeps it current.
// The bundle is the directory holding "ferrolune-hook" and "build-info.json". It never overwrites
// or deletes a file it cannot prove it installed itself: such a file stays, or moves into
// bin/conflicts. Failures are AgentHookInstallError (hook directory failures pass on).
class AgentHookInstaller
{
public:
    using Verify = std::function<AgentHookVerifiedSignature(const std::string& path)>;

    // The installer with the check of this build: the tool must be the one built with it. It
    // proves that the copy is intact, not who made it.
    AgentHookInstaller();
    explicit AgentHookInstaller(Verify check) : verify(std::move(check)) {}

    // Names of the tool's and the owner record's temporaries, each followed by a UUID; the start-up
    // sweep removes those an interrupted install left.
    static constexpr std::string_view temporaryPrefix = ".hook-install-";
    static constexpr std::string_view ownerTemporaryPrefix = ".hook-owner-";

    Verify verify;
    // Whether a production build demands signed tools; without a compiled-in release key the
    // compiled-in digest, owner, mode and link checks are its whole trust.
    bool signatureRequired = true;
    std::function<void()> beforeExecutableExchange;
    std::function<void()> beforeRecoveryExchange;

    // The bundle identifiers a production and a test build carry; this build stamps one for all.
    static constexpr const char* bundleIdentifier = "app.ferrolune.Ferrolune";
    std::string productionBundleIdentifier = bundleIdentifier;
    std::string previewBundleIdentifier = bundleIdentifier;
    // Test builds must keep their data away from this directory; empty means $XDG_DATA_HOME/Ferrolune.
    std::string defaultDataDirectory;

    AgentHookInstallPlan plan(const std::string& appBundle, const std::string& dataRoot) const;
    AgentHookInstallation install(const AgentHookInstallPlan& plan) const;

    // The check of this platform: a tool is the one built with the application when its digest
    // equals `helperDigest`; the application's identifier is `appIdentifier`, the tool's that plus
    // ".hook". Without `publicKey` (64 hexadecimal digits of an Ed25519 key) both count as ad hoc,
    // which proves the copy intact but not who built it. With one, the bundle must carry
    // "ferrolune-hook.sig", that key's signature of the digest text, and both count as signed
    // with the hardened runtime by the team named after the key.
    static Verify builtInSignature(std::string appIdentifier, std::string helperDigest,
                                   std::string publicKey = {});

    // The application's and the tool's signatures must belong together and suit the profile; a
    // production build that requires no signature accepts the ad hoc pair its digest check proves.
    static void validatePair(const AgentHookVerifiedSignature& app, const AgentHookVerifiedSignature& helper,
                             const std::string& profile, bool signatureRequired = true);

private:
    struct Source;
    struct Existing;
    Source source(const std::string& appBundle, const std::string& dataRoot) const;
    Existing existing(const std::string& dataRoot, const Source& source) const;
    std::string dataDirectoryDefault() const;
};

} // namespace ferrolune
