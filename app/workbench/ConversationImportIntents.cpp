/*
 * Copies what a followed conversation file's connection holds into a plain value that views can
 * keep and compare.
 */
#include "app/workbench/ConversationImportIntents.h"

namespace ferrolune {

ConversationImportIntents::State
ConversationImportIntents::State::of(const ConversationFileConnection& connection)
{
    // Each field is assigned by name, so a new State field that mirrors the connection needs its
    // line here, or it silently keeps its default.
    State state;
    state.filename = connection.filename();
    state.format = connection.format();
    state.status = connection.status();
    state.hasDisconnected = connection.hasDisconnected();
    state.canRefresh = connection.canRefresh();
    state.lastCheckedAt = connection.lastCheckedAt();
    state.lastSavedAt = connection.lastSavedAt();
    state.selectionError = connection.selectionError();
    state.selectionErrorFilename = connection.selectionErrorFilename();
    state.selectionErrorIsReconfirmation = connection.selectionErrorIsReconfirmation();
    state.preview = connection.preview();
    state.previewError = connection.previewError();
    return state;
}

} // namespace ferrolune
