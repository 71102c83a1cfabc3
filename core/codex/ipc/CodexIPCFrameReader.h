#pragma once

#include "core/codex/ipc/CodexIPCProjectionParser.h"
#include "core/codex/ipc/IPCValue.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ferrolune {

// Reads the frames of the Codex desktop socket (a 32-bit little-endian length, then one JSON
// object) one chunk at a time, straight into the projection parser, so a frame is never held
// whole. Time is uptime seconds.
class CodexIPCFrameReader final
{
public:
    static constexpr std::uint32_t maximumBodyBytes = 536'870'912;
    static constexpr std::size_t chunkBytes = 65'536;
    static constexpr double bodySeconds = 20;

    CodexIPCFrameReader();

    // Waits up to `waitMilliseconds` for input and reads at most one chunk, never past the
    // current frame. The message, when that chunk completed one. Throws CodexIPCError: malformed
    // for a failed wait or read or a closed peer, limit for a length of 0 or above the maximum
    // and for a body chunk 20 s or more after its length; and whatever the parser throws.
    std::optional<IPCValue> readOnce(int descriptor, double now, int waitMilliseconds);

    // The frame of `body`: its length, then the body.
    static std::string frame(std::string_view body);

private:
    std::string m_header;
    std::int64_t m_remaining = 0;
    std::unique_ptr<CodexIPCProjectionParser> m_parser;
    double m_frameStart = 0;
    std::vector<char> m_buffer;
};

} // namespace ferrolune
