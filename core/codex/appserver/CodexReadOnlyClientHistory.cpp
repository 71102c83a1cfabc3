/*
 * Reads the latest turns of one thread and turns them into messages, oldest turn first.
 * readHistory checks the session id and the account, then fetches the turns between two reads of
 * the thread's update time, so a change in between is noticed. The fetched turns go through
 * decodeMessages, which keeps user and agent text and cuts each to the character limit. A failed
 * check throws CodexReadError, so the caller gets no partial result.
 */
#include "core/codex/appserver/CodexAnswerFields.h"
#include "core/codex/appserver/CodexReadOnlyClient.h"
#include "core/sessions/common/SessionText.h"

#include <algorithm>

namespace ferrolune {

namespace {

using Fields = CodexAnswerFields;
using Case = CodexReadErrorCase;

// Sent as the limit of the turns request; nothing here trims an answer that brings more.
constexpr int historyTurns = 5;

// Cheap first: a text of fewer code units cannot hold that many characters.
bool reachesLimit(const QString& text)
{
    // Equality counts, because decodeMessages has already cut the text: a cut message sits at the
    // limit, and one that just fits is treated the same.
    return text.size() >= CodexReadOnlyClient::maximumMessageCharacters &&
           SessionText::characterCount(text) >= CodexReadOnlyClient::maximumMessageCharacters;
}

QString cut(const QString& text)
{
    if (text.size() <= CodexReadOnlyClient::maximumMessageCharacters)
        return text;
    return SessionText::prefixCharacters(text,
                                         static_cast<int>(CodexReadOnlyClient::maximumMessageCharacters));
}

// Joins the text parts of a message with newlines and skips other kinds. Missing content gives an
// empty text, which decodeMessages then drops.
QString userText(const Json& item)
{
    QStringList parts;
    const auto content = item.find("content");
    if (content == item.end() || !content->is_array())
        return {};
    for (const Json& part : *content) {
        if (Fields::string(part, "type") != QStringLiteral("text"))
            continue;
        if (const std::optional<QString> text = Fields::string(part, "text"))
            parts.append(*text);
    }
    return parts.join(u'\n');
}

// The thread's update time from a `thread/read` answer.
std::optional<double> threadUpdatedAt(const Json& response)
{
    const Json* thread = Fields::object(response, "thread");
    return thread ? Fields::number(*thread, "updatedAt") : std::nullopt;
}

} // namespace

// Keeps the order it is given, so the caller must pass the turns oldest first. One turn without an
// id or an item list fails the whole decode, while items of other types are passed over.
QList<ConversationMessage> CodexReadOnlyClient::decodeMessages(const Json& turns)
{
    QList<ConversationMessage> messages;
    for (const Json& turn : turns) {
        const std::optional<QString> turnID = Fields::string(turn, "id");
        const Json* items = Fields::objectArray(turn, "items");
        if (!turnID || !items)
            throw CodexReadError(Case::invalidResponse);
        const std::optional<double> startedAt = Fields::number(turn, "startedAt");
        const std::optional<double> completedAt = Fields::number(turn, "completedAt");
        for (std::size_t index = 0; index < items->size(); ++index) {
            const Json& item = (*items)[index];
            const std::optional<QString> type = Fields::string(item, "type");
            ConversationMessage message;
            std::optional<double> date;
            if (type == QStringLiteral("userMessage")) {
                message.role = ConversationMessage::Role::user;
                message.text = userText(item);
                date = startedAt;
            } else if (type == QStringLiteral("agentMessage")) {
                message.role = ConversationMessage::Role::assistant;
                message.text = Fields::string(item, "text").value_or(QString());
                // An agent message is dated by the end of its turn, or by the start while no end
                // is given.
                date = completedAt ? completedAt : startedAt;
            } else {
                continue;
            }
            if (message.text.isEmpty())
                continue;
            message.date = instantFromUnix(date.value_or(0));
            // The fallback index counts skipped items too: the third item of turn "t1" without an
            // id becomes "t1:2", whatever the first two were.
            message.id = *turnID + u':' + Fields::string(item, "id").value_or(QString::number(index));
            message.text = cut(message.text);
            messages.append(std::move(message));
        }
    }
    return messages;
}

CodexHistoryResult CodexReadOnlyClient::readHistory(const QString& sessionID,
                                                    const std::optional<QString>& expectedAccountKey)
{
    const std::optional<QString> thread = threadID(sessionID);
    if (!thread)
        throw CodexReadError(Case::invalidResponse);
    const std::string threadText = thread->toStdString();

    CodexHistoryResult result;
    result.accountKey = readAccountKey();
    // Without an expected key there is no check. With one, an account that yields no key also
    // counts as changed, and no thread is requested.
    if (expectedAccountKey && result.accountKey != expectedAccountKey)
        throw CodexReadError(Case::accountChanged);
    request(CodexReadMethod::threads, Json{{"limit", 1}, {"useStateDbOnly", true}});
    const Json threadParams{{"threadId", threadText}, {"includeTurns", false}};
    const std::optional<double> updatedAt = threadUpdatedAt(request(CodexReadMethod::thread, threadParams));
    if (!updatedAt)
        throw CodexReadError(Case::invalidResponse);
    Json turnsAnswer = request(CodexReadMethod::turns, Json{{"threadId", threadText},
                                                            {"limit", historyTurns},
                                                            {"itemsView", "full"},
                                                            {"sortDirection", "desc"}});
    if (!Fields::objectArray(turnsAnswer, "data"))
        throw CodexReadError(Case::invalidResponse);
    // The turns belong to the update time read before them only if that time still holds. Both
    // sides are optionals, so a second answer without a time differs as well.
    if (threadUpdatedAt(request(CodexReadMethod::thread, threadParams)) != updatedAt)
        throw CodexReadError(Case::requestFailed);

    const bool announcedMore = Fields::string(turnsAnswer, "nextCursor").has_value();
    Json turns = std::move(turnsAnswer["data"]);
    // The request sorts newest first so that its limit picks the latest turns; decodeMessages
    // needs them the other way round.
    std::reverse(turns.begin(), turns.end());
    result.messages = decodeMessages(turns);
    // More exists when the answer names a next page or when a message reached the limit and may
    // have been cut.
    result.hasMore = announcedMore || std::any_of(result.messages.cbegin(), result.messages.cend(),
                                                  [](const ConversationMessage& message) {
                                                      return reachesLimit(message.text);
                                                  });
    result.sourceUpdatedAt = instantFromUnix(*updatedAt);
    result.readAt = currentInstant();
    return result;
}

} // namespace ferrolune
