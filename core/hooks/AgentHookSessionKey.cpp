/*
 * Builds identifiers in layers: the source identifier goes into the session key, which in turn
 * goes into the quota key and the hashed occurrence identifier.
 */
#include "core/hooks/AgentHookSessionKey.h"

#include "hooksupport/AgentHookProviderTable.h"

#include <QByteArray>
#include <QCryptographicHash>

namespace ferrolune::AgentHookSessionKey {

const std::optional<std::string>& sourceID(const AgentHookEnvelope& envelope)
{
    // A provider keyed by conversation falls back to the session identifier when the conversation
    // is absent. The result refers into the envelope, which must outlive it.
    if (AgentHookProviderTable::rowOf(envelope.provider).keyedByConversation && envelope.conversationID)
        return envelope.conversationID;
    return envelope.sessionID;
}

std::string of(const AgentHookEnvelope& envelope)
{
    std::string key{rawValue(envelope.provider)};
    key += ':';
    const auto& source = sourceID(envelope);
    key += source ? *source : std::string{"unattributed"};
    return key;
}

std::string quotaID(const AgentHookEnvelope& envelope)
{
    return "quota:" + of(envelope);
}

std::string occurrenceID(std::string_view generation, std::string_view sessionKey, std::string_view turnID,
                         AgentHookEventKind kind)
{
    std::string text;
    text.reserve(generation.size() + sessionKey.size() + turnID.size() + 24);
    text.append(generation)
        .append("|")
        .append(sessionKey)
        .append("|")
        .append(turnID)
        .append("|")
        .append(rawValue(kind));
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(text.data(), static_cast<qsizetype>(text.size())), QCryptographicHash::Sha256);
    // Half of the 32-byte digest is kept: 16 bytes give 32 digits.
    return digest.first(16).toHex().toStdString();
}

} // namespace ferrolune::AgentHookSessionKey
