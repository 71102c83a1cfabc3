#pragma once

#include "core/codex/CodexReadError.h"
#include "core/codex/appserver/CodexHistoryResult.h"
#include "core/codex/appserver/CodexReadMethod.h"
#include "core/codex/appserver/CodexReadResult.h"
#include "core/json/JsonText.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace ferrolune {

class ChildProcess;

// Reads Codex through `codex app-server --stdio`, one child process per client, sending only
// reading requests. Every operation blocks; one caller at a time. Failures are CodexReadError,
// or Cancelled once the probe answers true.
class CodexReadOnlyClient final
{
public:
    using CancellationProbe = std::function<bool()>;

    static constexpr int maximumBufferedBytes = 33554432;
    static constexpr int readChunkBytes = 65536;

    // Starts the program (the detected installation's when none is given) and completes the
    // handshake. A failure after the start closes the child first. The child is killed when the
    // constructing thread ends: construct on a thread that outlives the client.
    CodexReadOnlyClient(std::optional<QString> executable, double timeout, CancellationProbe cancelled);
    ~CodexReadOnlyClient();
    CodexReadOnlyClient(const CodexReadOnlyClient&) = delete;
    CodexReadOnlyClient& operator=(const CodexReadOnlyClient&) = delete;

    // Consumes what the child wrote while nothing was asked, within 20 ms and 128 reads.
    void drainIdleNotifications();
    // Ends the child: end of input, then SIGTERM, then SIGKILL to its group. Idempotent.
    void close();

    CodexReadResult readOverview(bool sessionsEnabled, bool usageEnabled);
    // The latest five turns of a "codex-live:" session; no request for any other id.
    CodexHistoryResult readHistory(const QString& sessionID,
                                   const std::optional<QString>& expectedAccountKey);

    static inline const QString sessionPrefix = QStringLiteral("codex-live:");
    static std::optional<QString> threadID(const QString& sessionID);
    static AgentSession decodeThread(const Json& thread);
    static UsageSnapshot decodeUsage(const Json& response, Instant readAt);
    // The turns (a JSON array, oldest first) as messages in the same order; every text cut at
    // 100,000 user-perceived characters.
    static QList<ConversationMessage> decodeMessages(const Json& turns);
    static constexpr qsizetype maximumMessageCharacters = 100000;

private:
    Json request(CodexReadMethod method, Json params);
    std::optional<QString> readAccountKey();
    void checkCancelled() const;
    // Appends one read of at most 64 KiB to the buffer; end of output or a failure disconnects.
    void readOnce();
    void releaseLargeEmptyBuffer();

    std::unique_ptr<ChildProcess> m_process;
    QByteArray m_buffer;
    qint64 m_nextID = 0;
    bool m_isClosed = false;
    double m_timeout;
    CancellationProbe m_cancelled;
};

} // namespace ferrolune
