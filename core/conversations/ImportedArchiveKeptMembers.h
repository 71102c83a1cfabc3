#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace ferrolune {

// What a stored imported-session archive holds that this version does not read back into its
// values: members it does not know, and optional fields written as null. Of each object they are
// kept as one text, `"key":value` joined by commas, each member exactly as the file wrote it and
// in the file's order, so that a save puts them back as they were whatever they hold, and a file
// written by a later version loses nothing; one text per object costs no more than its bytes.
struct ImportedArchiveKeptMembers
{
    using Members = QByteArray;

    // Of the document itself.
    Members document;
    // Of each session, by its identifier.
    QHash<QString, Members> sessions;
    // Of each message, by its session's identifier, then its own.
    QHash<QString, QHash<QString, Members>> messages;

    // The members of `first`, then those of `second` under a key `first` does not have: where
    // both have a key, `first` wins. Both must be texts these members were kept as.
    static Members united(const Members& first, const Members& second);

    friend bool operator==(const ImportedArchiveKeptMembers&, const ImportedArchiveKeptMembers&) = default;
};

} // namespace ferrolune
