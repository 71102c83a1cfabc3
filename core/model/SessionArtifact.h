#pragma once

#include "core/json/JsonRecord.h"

namespace ferrolune {

// Something a session produced or refers to.
struct SessionArtifact
{
    QString id;
    QString name;
    QString detail;

    template <typename Fields, typename Self> static void jsonFields(Fields& field, Self& self)
    {
        field("id", self.id);
        field("name", self.name);
        field("detail", self.detail);
    }

    friend bool operator==(const SessionArtifact&, const SessionArtifact&) = default;
};

} // namespace ferrolune
