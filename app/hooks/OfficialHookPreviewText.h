#pragma once

#include <QString>
#include <QStringList>

namespace ferrolune {

// A plan's preview as the change-preview sheet shows it: the preview's two fixed English
// sentences (what the change does, how the file is formatted) become notes in the interface
// language, and the rest stays verbatim.
struct OfficialHookPreviewText
{
    // The preview without the sentences that became notes; the whole preview when it is not
    // the planner's JSON object.
    QString entries;
    QStringList notes;

    static OfficialHookPreviewText make(const QString& preview);
};

} // namespace ferrolune
