// The relay tool's check on Linux: the digest compiled into the application, and for release
// builds an Ed25519 signature of that digest made with the release key.
#include "core/hooks/AgentConfigSnapshot.h"
#include "core/hooks/AgentHookInstaller.h"
#include "core/hooks/AgentHookInstallerFiles.h"

#include <QByteArray>
#include <memory>
#include <openssl/evp.h>

namespace ferrolune {

using namespace hookinstall;

namespace {

using Case = AgentHookInstallErrorCase;

struct KeyFree
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// True when `path` holds the key's signature of `digest`.
bool signs(const std::string& path, const std::string& digest, const std::string& key)
{
    std::optional<FileSnapshot> signature;
    try {
        const auto slash = path.rfind('/');
        const FileDescriptor parent = openDirectory(path.substr(0, slash));
        signature = snapshot(parent.get(), path.substr(slash + 1), 4096, std::nullopt);
    } catch (const AgentHookInstallError&) {
        return false;
    }
    const auto* raw = reinterpret_cast<const unsigned char*>(key.data());
    const std::unique_ptr<EVP_PKEY, KeyFree> publicKey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw, key.size()));
    const std::unique_ptr<EVP_MD_CTX, KeyFree> context(EVP_MD_CTX_new());
    if (!publicKey || !context || signature->bytes.size() != 64 ||
        EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, publicKey.get()) != 1)
        return false;
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature->bytes.data()),
                            signature->bytes.size(), reinterpret_cast<const unsigned char*>(digest.data()),
                            digest.size()) == 1;
}

} // namespace

AgentHookInstaller::Verify AgentHookInstaller::builtInSignature(std::string appIdentifier,
                                                                std::string helperDigest,
                                                                std::string publicKey)
{
    const std::string key = QByteArray::fromHex(QByteArray::fromStdString(publicKey)).toStdString();
    std::optional<std::string> team;
    if (!key.empty())
        team = QByteArray::fromStdString(sha256Hex(key).substr(0, 10)).toUpper().toStdString();
    // The bundle's signature, once its directory was checked; copies of the tool carry none.
    auto bundleSigned = std::make_shared<bool>(false);
    return [appIdentifier, helperDigest, key, team, bundleSigned](const std::string& path) {
        const auto signature = [&](std::string identifier) {
            return key.empty() ? AgentHookVerifiedSignature{identifier, std::nullopt, true, false, false}
                               : AgentHookVerifiedSignature{identifier, team, false, true, true};
        };
        struct stat status
        {};
        if (helperDigest.empty() || ::lstat(path.c_str(), &status) != 0)
            fail(Case::untrustedSignature);
        if (S_ISDIR(status.st_mode)) {
            if (!key.empty() && !(*bundleSigned = signs(path + "/ferrolune-hook.sig", helperDigest, key)))
                fail(Case::untrustedSignature);
            return signature(appIdentifier);
        }
        std::optional<FileSnapshot> file;
        try {
            const auto slash = path.rfind('/');
            const FileDescriptor parent = openDirectory(path.substr(0, slash));
            file = snapshot(parent.get(), path.substr(slash + 1), toolLimit, status.st_mode & 07777);
        } catch (const AgentHookInstallError&) {
            fail(Case::untrustedSignature);
        }
        if (file->hash() != helperDigest)
            fail(Case::untrustedSignature);
        if (!key.empty() && !*bundleSigned && !signs(path + ".sig", helperDigest, key))
            fail(Case::untrustedSignature);
        return signature(appIdentifier + ".hook");
    };
}

} // namespace ferrolune
