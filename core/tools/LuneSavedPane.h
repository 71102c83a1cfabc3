#pragma once

#include "core/json/JsonRecord.h"
#include "core/tools/LuneToolUuidCoding.h"

#include <QString>
#include <QUuid>

namespace ferrolune {

// One directory of a terminal workspace, with the command its window runs first (blank: none).
struct LuneSavedPane
{
    QUuid id;
    QString directory;
    QString command;

    friend bool operator==(const LuneSavedPane&, const LuneSavedPane&) = default;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("id", self.id);
        field("directory", self.directory);
        field("command", self.command);
    }
};

} // namespace ferrolune
