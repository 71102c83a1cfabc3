#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <optional>

namespace ferrolune {

// The fingerprint of Codex's state databases, taken from their metadata alone (no file is
// opened), so the store can tell cheaply whether Codex wrote anything since its last read.
struct CodexStoreSignature
{
    // Inode, size, and the seconds and nanoseconds of the modification time.
    using Entry = std::array<std::int64_t, 4>;

    std::map<QString, Entry> entries;

    // The regular files "state_*.sqlite" and "state_*.sqlite-wal" directly inside `home`;
    // nothing when the directory cannot be listed or holds none.
    static std::optional<CodexStoreSignature> current(const QString& home);

    friend bool operator==(const CodexStoreSignature&, const CodexStoreSignature&) = default;
};

} // namespace ferrolune
