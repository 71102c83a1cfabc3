#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <string>
#include <utility>

namespace ferrolune {

// What a stored imported-session archive holds that this version does not read back into its
// values: members it does not know, and optional fields written as null. Each is kept as its key
// and the compact text of its value, by where it stands, so that a save puts it back and a file
// written by a later version loses nothing.
struct ImportedArchiveKeptMembers
{
    using Members = QList<std::pair<std::string, QByteArray>>;

    // Of the document itself.
    Members document;
    // Of each session, by its identifier.
    QHash<QString, Members> sessions;
    // Of each message, by its session's identifier, then its own.
    QHash<QString, QHash<QString, Members>> messages;

    friend bool operator==(const ImportedArchiveKeptMembers&, const ImportedArchiveKeptMembers&) = default;
};

} // namespace ferrolune
