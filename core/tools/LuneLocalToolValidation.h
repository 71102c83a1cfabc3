#pragma once

#include "core/tools/LuneQuickAction.h"
#include "core/tools/LuneSavedView.h"

#include <QList>
#include <QSet>
#include <QString>

namespace ferrolune {

// Every limit on saved quick commands and terminal workspaces, and the checks on paths the
// local tools apply before they act on them. Lengths are UTF-8 bytes of the text as stored.
class LuneLocalToolValidation final
{
public:
    static constexpr qsizetype maximumNameBytes = 1024;
    static constexpr qsizetype maximumCommandBytes = 65536;
    static constexpr qsizetype maximumDirectoryBytes = 4096;
    static constexpr qsizetype maximumRecords = 100;
    static constexpr qsizetype maximumPanes = 6;

    LuneLocalToolValidation() = delete;

    // Whether a quick command may be saved and run; the directory need not exist.
    static bool valid(const LuneQuickAction& action);
    // Whether a terminal workspace may be saved and opened; a blank pane command is allowed.
    static bool valid(const LuneSavedView& view);
    // True only for an absolute path without NUL, at most 4096 UTF-8 bytes, that names an
    // existing directory (links followed).
    static bool directoryExists(const QString& path);
    // The text as one single-quoted shell word: it's becomes 'it'\''s.
    static QString shellQuote(const QString& text);

    // Whether a stored list may be loaded or written: at most 100 records, deleted ones
    // included, distinct ids, every record valid.
    template <typename Record> static bool validDocument(const QList<Record>& records)
    {
        if (records.size() > maximumRecords)
            return false;
        QSet<QUuid> ids;
        for (const Record& record : records) {
            if (!valid(record) || ids.contains(record.id))
                return false;
            ids.insert(record.id);
        }
        return true;
    }

    static bool absoluteDirectory(const QString& path);
    static bool commandAcceptable(const QString& command);
};

} // namespace ferrolune
