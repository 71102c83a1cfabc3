#pragma once

#include "core/codex/ipc/IPCValue.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ferrolune {

// A streaming JSON parser for one frame of the Codex desktop app's IPC stream. It validates the
// whole text but builds only the few paths the runtime projection reads, so a frame holding a
// whole conversation history parses in about 3 MiB. Feed the frame's bytes in order, in chunks
// split anywhere, then call finish(). Throws CodexIPCError, or JsonDecodeError for a kept escaped
// string that is no JSON string; after any error the parser is dropped.
class CodexIPCProjectionParser final
{
public:
    static constexpr std::int64_t maximumInputBytes = 512LL * 1024 * 1024;
    static constexpr std::size_t maximumOpenContainers = 80;
    static constexpr std::size_t maximumRetainedToken = 16384;
    static constexpr std::size_t maximumPrimitiveToken = 128;
    static constexpr std::int64_t maximumNodes = 100000;
    static constexpr std::int64_t bytesPerNode = 64;
    static constexpr std::int64_t defaultMemoryLimit = 0x300000;
    static constexpr double largestPathIndex = 100000;

    CodexIPCProjectionParser() = default;
    // Another bound for the memory estimate, so that tests reach the value count bound alone.
    explicit CodexIPCProjectionParser(std::int64_t memoryLimit) : m_memoryLimit(memoryLimit) {}

    void feed(QByteArrayView chunk);
    IPCValue finish();

    // Whether a path inside a conversation state belongs to the projection.
    static bool keepState(const QStringList& path);
    // A patch path element as a path component: a whole number 0…100,000 as its decimal text,
    // or a string; nothing otherwise.
    static std::optional<QString> pathComponent(const IPCValue& element);

private:
    struct Frame
    {
        QStringList path;
        bool isArray = false;
        bool kept = false;
        int stage = 0;
        QString key;
        std::int64_t count = 0;
        IPCValue::Object dictionary;
        IPCValue::Array array;
    };

    void consume(char byte);
    const char* scanString(const char* from, const char* end);
    void endString();
    void finishPrimitive();
    void append(IPCValue value);
    void requireValue() const;
    QStringList valuePath() const;
    bool keep(const QStringList& path) const;
    bool keepPatchValue(const QStringList& path) const;
    static bool keepTurn(const QStringList& path);
    void chargeMemory() const;

    std::vector<Frame> m_frames;
    std::optional<IPCValue> m_root;
    std::string m_token;
    int m_lex = 0;
    bool m_retainToken = false;
    bool m_tokenHasEscapes = false;
    bool m_escaping = false;
    int m_unicodeDigits = 0;
    bool m_stringIsKey = false;
    int m_utf8Remaining = 0;
    unsigned char m_utf8Min = 0x80;
    unsigned char m_utf8Max = 0xBF;
    std::int64_t m_retainedBytes = 0;
    std::int64_t m_nodes = 0;
    std::int64_t m_inputBytes = 0;
    std::int64_t m_memoryLimit = defaultMemoryLimit;
};

} // namespace ferrolune
