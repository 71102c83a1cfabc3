/*
 * Merges two kept-member texts without building JSON values. The first text's keys are indexed by
 * hash and offset, then the second is walked once and its members with new keys are appended in
 * their original bytes. The result has the same form as the inputs.
 */
#include "core/conversations/ImportedArchiveKeptMembers.h"

#include "core/conversations/ImportedArchiveText.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace ferrolune {

namespace {

std::string_view textOf(const QByteArray& bytes)
{
    return {bytes.data(), static_cast<std::size_t>(bytes.size())};
}

} // namespace

ImportedArchiveKeptMembers::Members ImportedArchiveKeptMembers::united(const Members& first,
                                                                       const Members& second)
{
    // Appending to an empty `first` would start the result with a comma.
    if (first.isEmpty())
        return second;
    if (second.isEmpty() || first == second)
        return first;
    // The keys of `first` as their hashes and where they stand, sorted: a text of millions of
    // small members takes a few bytes per member, and a hash is confirmed by its key.
    const std::string_view kept = textOf(first);
    std::vector<std::pair<std::size_t, std::size_t>> keys;
    const std::hash<std::string_view> hash;
    // The offset comes from keyToken, which views `kept` even when key() views the cursor's own
    // unescaped copy.
    for (ImportedArchiveText::MemberCursor member(kept); member.valid(); member.next())
        keys.emplace_back(hash(member.key()),
                          static_cast<std::size_t>(member.keyToken().data() - kept.data()));
    std::sort(keys.begin(), keys.end());
    const auto known = [&](std::string_view key) {
        const std::size_t digest = hash(key);
        for (auto at = std::lower_bound(keys.begin(), keys.end(), std::pair(digest, std::size_t{0}));
             at != keys.end() && at->first == digest; ++at) {
            if (ImportedArchiveText::MemberCursor(kept.substr(at->second)).key() == key)
                return true;
        }
        return false;
    };
    Members result = first;
    for (ImportedArchiveText::MemberCursor member(textOf(second)); member.valid(); member.next()) {
        // Only `first` is indexed: a key repeated within `second` is appended each time.
        if (known(member.key()))
            continue;
        const std::string_view keyToken = member.keyToken();
        const std::string_view value = member.value();
        result.append(',');
        result.append(keyToken.data(), static_cast<qsizetype>(keyToken.size()));
        result.append(':');
        result.append(value.data(), static_cast<qsizetype>(value.size()));
    }
    return result;
}

} // namespace ferrolune
