#pragma once

#include "app/panel/CompactPanelContent.h"
#include "app/store/LuneUIConfiguration.h"

#include <QLocale>
#include <QString>

namespace ferrolune {

// The header row of the opened panel and the preview: what it shows at one evaluation.
struct PanelHeader
{
    bool showsBack = false;
    QString countText;
    // The quota chip; absent without a quota window to show.
    bool showsChip = false;
    QString chipProvider;
    QString chipLabel;
    QString chipValue;
    QString chipToolTip;

    static PanelHeader make(const CompactPanelContent& content, const LuneUIConfiguration& ui, bool preview,
                            const QLocale& locale = QLocale::system());

    static QString countTextOf(const CompactPanelContent& content);
    // The last " · " piece of a window label, in the current language.
    static QString chipLabelText(const QString& windowLabel);

    friend bool operator==(const PanelHeader&, const PanelHeader&) = default;
};

} // namespace ferrolune
