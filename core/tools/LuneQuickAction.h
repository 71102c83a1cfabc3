#pragma once

#include "core/json/JsonRecord.h"
#include "core/tools/LuneToolUuidCoding.h"
#include "hooksupport/Instant.h"

#include <QString>
#include <QUuid>
#include <optional>

namespace ferrolune {

// A saved shell command bound to an absolute working directory; run only on request.
struct LuneQuickAction
{
    QUuid id;
    QString name;
    QString command;
    QString directory;
    // When it was moved to the deleted items; absent while active.
    std::optional<Instant> deletedAt;

    friend bool operator==(const LuneQuickAction&, const LuneQuickAction&) = default;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("id", self.id);
        field("name", self.name);
        field("command", self.command);
        field("directory", self.directory);
        field("deletedAt", self.deletedAt);
    }
};

} // namespace ferrolune
