#pragma once

#include "core/json/JsonRecord.h"
#include "hooksupport/Instant.h"

#include <QList>
#include <QString>
#include <optional>

// The records the Kimi Code reader takes from Kimi Code's own files; every other key is ignored.
namespace ferrolune {

// A date Kimi Code wrote as milliseconds since 1970, or as an internet date-time text with a zone.
// Any other value throws LocalDirectoryError(invalidSessionMetadata).
struct KimiStoredDate
{
    Instant value = 0;
};

template <> struct JsonCoding<KimiStoredDate>
{
    static KimiStoredDate decode(const Json& value);
    static Json encode(const KimiStoredDate& date) { return date.value; }
};

// kimi.json: the work directories of the older layout.
struct KimiMetadata
{
    struct WorkDir
    {
        QString path;
        std::optional<QString> kaos;

        template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
        {
            field("path", self.path);
            field("kaos", self.kaos);
        }
    };

    std::optional<QList<WorkDir>> workDirs;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("work_dirs", self.workDirs);
    }
};

// state.json of an older-layout session.
struct KimiState
{
    std::optional<QString> customTitle;
    std::optional<QString> title;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("custom_title", self.customTitle);
        field("title", self.title);
    }
};

// One line of session_index.jsonl.
struct KimiIndexLine
{
    QString sessionId;
    std::optional<QString> sessionDir;
    std::optional<QString> workDir;
    std::optional<bool> deleted;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("sessionId", self.sessionId);
        field("sessionDir", self.sessionDir);
        field("workDir", self.workDir);
        field("deleted", self.deleted);
    }
};

// state.json (or session-meta/state.json) of a current-layout session.
struct KimiCurrentMetadata
{
    struct Custom
    {
        std::optional<QString> cwd;

        template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
        {
            field("cwd", self.cwd);
        }
    };

    std::optional<QString> id;
    std::optional<qint64> version;
    std::optional<QString> title;
    std::optional<KimiStoredDate> createdAt;
    std::optional<KimiStoredDate> updatedAt;
    std::optional<QString> cwd;
    std::optional<QString> workDir;
    std::optional<Custom> custom;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("id", self.id);
        field("version", self.version);
        field("title", self.title);
        field("createdAt", self.createdAt);
        field("updatedAt", self.updatedAt);
        field("cwd", self.cwd);
        field("workDir", self.workDir);
        field("custom", self.custom);
    }
};

} // namespace ferrolune
