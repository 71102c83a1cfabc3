#pragma once

#include "app/design/LuneSettingsPage.h"

#include <QString>

namespace ferrolune {

// One searchable entry of the settings index.
struct LuneSettingEntry
{
    QString id;
    // Already localized.
    QString title;
    LuneSettingsPage page = LuneSettingsPage::options;
    QString keywords;

    // Whether the search text finds this entry, ignoring case, white space, hyphens and the
    // difference between composed and decomposed characters.
    bool matches(const QString& query) const;
};

} // namespace ferrolune
