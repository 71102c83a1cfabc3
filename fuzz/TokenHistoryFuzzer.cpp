// Feeds arbitrary text to the token history's readers of untrusted bytes: a rollout line, the
// identity line (whole or only its start) and the cache file. The first byte chooses which.
// Every event kept holds counts a cache may hold, and every cache read back writes itself again
// unchanged.
#include "Require.h"
#include "core/usage/CodexRolloutRecords.h"
#include "core/usage/TokenHistoryCache.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace ferrolune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static CodexRolloutRecords records;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    TokenFileState state;
    switch (data[0] % 4) {
    case 0: {
        bool damaged = false;
        if (const std::optional<TokenEvent> event = records.parse(text, 1, damaged)) {
            require(!damaged && event->counts.isValid() && event->cumulative.isValid());
            require(!event->last() || event->last()->isValid());
        }
        break;
    }
    case 1:
        records.readIdentity(text, state);
        require(state.identityVerified != state.damaged);
        break;
    case 2:
        records.readIdentityPrefix(text, state);
        require(state.identityVerified != state.damaged);
        break;
    default: {
        const std::string root = tokenHistoryDigest("/home/fuzz/.codex");
        const auto decoded = TokenHistoryCache::decode(text, root);
        if (const auto* files = std::get_if<TokenFileStates>(&decoded)) {
            const auto again = TokenHistoryCache::decode(TokenHistoryCache::encode(root, *files), root);
            require(std::holds_alternative<TokenFileStates>(again) &&
                    std::get<TokenFileStates>(again) == *files);
        }
        break;
    }
    }
    return 0;
}
