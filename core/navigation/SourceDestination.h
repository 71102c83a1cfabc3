#pragma once

#include <QUrl>
#include <QUuid>
#include <optional>

namespace ferrolune {

// Where opening a session's source leads.
struct SourceDestination
{
    enum class Kind
    {
        codexThread,
        workBuddyApplication,
        doubaoWorkApplication,
        deepSeekHarnessWeb,
        codexApplication
    };

    Kind kind = Kind::codexApplication;
    // The thread, for codexThread only.
    QUuid thread;

    static SourceDestination codexThread(QUuid thread) { return {Kind::codexThread, thread}; }
    static SourceDestination of(Kind kind) { return {kind, {}}; }

    // codex://threads/<lower-case UUID> for a thread; nothing for every other kind.
    std::optional<QUrl> controlledURL() const;

    friend bool operator==(const SourceDestination&, const SourceDestination&) = default;
};

} // namespace ferrolune
