#pragma once

#include "core/json/JsonRecord.h"
#include "core/tools/LuneSavedPane.h"
#include "hooksupport/Instant.h"

#include <QList>
#include <optional>

namespace ferrolune {

// A named set of one to six directories that open as terminal windows, in pane order.
struct LuneSavedView
{
    QUuid id;
    QString name;
    QList<LuneSavedPane> panes;
    // When it was moved to the deleted items; absent while active.
    std::optional<Instant> deletedAt;

    friend bool operator==(const LuneSavedView&, const LuneSavedView&) = default;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("id", self.id);
        field("name", self.name);
        field("panes", self.panes);
        field("deletedAt", self.deletedAt);
    }
};

} // namespace ferrolune
