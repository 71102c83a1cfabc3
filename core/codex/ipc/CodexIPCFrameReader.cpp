/*
 * Cuts a byte stream into length-prefixed frames and hands each body to a fresh projection parser
 * as it arrives. The count of body bytes still due doubles as the state: zero means the length is
 * being collected, anything else means a body is under way. Partial lengths and partial bodies
 * survive between calls, so a caller repeats the read until it returns a message.
 */
#include "core/codex/ipc/CodexIPCFrameReader.h"

#include "core/codex/ipc/CodexIPCError.h"
#include "core/codex/ipc/CodexIPCSocket.h"
#include "hooksupport/PosixIO.h"

#include <algorithm>

namespace ferrolune {

namespace {

constexpr std::size_t headerBytes = 4;

} // namespace

CodexIPCFrameReader::CodexIPCFrameReader() : m_buffer(chunkBytes) {}

std::optional<IPCValue> CodexIPCFrameReader::readOnce(int descriptor, double now, int waitMilliseconds)
{
    if (!CodexIPCSocket::waitReadable(descriptor, waitMilliseconds))
        return std::nullopt;
    // Asking for no more than the current part needs keeps the next frame's bytes in the socket. A
    // 70,000-byte body is asked for as 65,536 bytes, then at most 4,464.
    const std::size_t wanted = m_remaining == 0 ? headerBytes - m_header.size()
                                                : std::min(chunkBytes, static_cast<std::size_t>(m_remaining));
    const ssize_t received = PosixIO::readSome(descriptor, m_buffer.data(), wanted);
    if (received < 1)
        throw CodexIPCError(CodexIPCErrorCase::malformed);
    const auto count = static_cast<std::size_t>(received);

    if (m_remaining == 0) {
        m_header.append(m_buffer.data(), count);
        if (m_header.size() < headerBytes)
            return std::nullopt;
        // The least significant byte comes first, so 00 01 00 00 gives 256. The cast through
        // unsigned char stops bytes of 0x80 and above from being sign-extended.
        std::uint32_t length = 0;
        for (std::size_t i = 0; i < headerBytes; ++i)
            length |= static_cast<std::uint32_t>(static_cast<unsigned char>(m_header[i])) << (8 * i);
        if (length == 0 || length > maximumBodyBytes)
            throw CodexIPCError(CodexIPCErrorCase::limit);
        m_header.clear();
        m_remaining = length;
        m_parser = std::make_unique<CodexIPCProjectionParser>();
        m_frameStart = now;
        return std::nullopt;
    }

    // Time runs from the completed length, not from the latest chunk, so a slow trickle of bytes
    // does not extend it.
    if (now - m_frameStart >= bodySeconds)
        throw CodexIPCError(CodexIPCErrorCase::limit);
    m_parser->feed(QByteArrayView(m_buffer.data(), static_cast<qsizetype>(count)));
    m_remaining -= static_cast<std::int64_t>(count);
    if (m_remaining > 0)
        return std::nullopt;
    // Moved out first, so the member is empty again even if finish() throws.
    const auto parser = std::move(m_parser);
    return parser->finish();
}

std::string CodexIPCFrameReader::frame(std::string_view body)
{
    std::string bytes;
    bytes.reserve(headerBytes + body.size());
    const auto length = static_cast<std::uint32_t>(body.size());
    for (std::size_t i = 0; i < headerBytes; ++i)
        bytes.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
    bytes.append(body);
    return bytes;
}

} // namespace ferrolune
