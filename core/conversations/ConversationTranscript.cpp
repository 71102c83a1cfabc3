/*
 * Filters a conversation's messages for display. One test judges each message, looking for markup
 * only in those with the user role, and the list form copies what passes in its original order.
 */
#include "core/conversations/ConversationTranscript.h"

#include "core/sessions/common/PromptTitle.h"

#include <algorithm>
#include <iterator>

namespace ferrolune {

bool ConversationTranscript::shows(const ConversationMessage& message)
{
    return message.role != ConversationMessage::Role::user || !PromptTitle::isMarkup(message.text);
}

QList<ConversationMessage> ConversationTranscript::shown(const QList<ConversationMessage>& messages)
{
    QList<ConversationMessage> kept;
    std::copy_if(messages.begin(), messages.end(), std::back_inserter(kept), &shows);
    return kept;
}

} // namespace ferrolune
