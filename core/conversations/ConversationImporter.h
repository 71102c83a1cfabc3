#pragma once

#include "core/conversations/ConversationImportError.h"
#include "core/conversations/ImportedConversationBatch.h"

#include <QByteArrayView>

namespace ferrolune {

// Turns the bytes of one conversation file into imported sessions, completely or not at all.
class ConversationImporter final
{
public:
    ConversationImporter() = delete;

    static constexpr qint64 maximumFileBytes = 10485760;
    static constexpr qsizetype maximumSessions = 200;
    static constexpr qsizetype maximumMessages = 5000;
    // Longest source identifier or provider name, in UTF-8 bytes: each is copied, escaped, into
    // every message identifier, so an unbounded one multiplies the file's size many times over.
    static constexpr qsizetype maximumIdentifierBytes = 256;

    // Throws ConversationImportError and nothing else.
    static ImportedConversationBatch decode(QByteArrayView bytes, ConversationImportFormat format);
};

} // namespace ferrolune
