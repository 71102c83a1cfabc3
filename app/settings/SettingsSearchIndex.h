#pragma once

#include "app/design/LuneSettingEntry.h"

#include <QList>

namespace ferrolune {

// The fixed index the settings search looks through: one entry per feature, then every other
// searchable row. Built anew on each read, so the titles follow the interface language.
class SettingsSearchIndex final
{
public:
    SettingsSearchIndex() = delete;

    static QList<LuneSettingEntry> entries();
    // The entries the query matches, in index order.
    static QList<LuneSettingEntry> results(const QString& query);
};

} // namespace ferrolune
