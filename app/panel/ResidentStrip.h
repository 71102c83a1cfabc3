#pragma once

#include "app/panel/CompactPanelContent.h"

#include <QString>
#include <QStringList>

namespace ferrolune {

// What the resident strip shows, left and right of the camera gap, with its texts.
struct ResidentStrip
{
    // The left group, by the first case that applies.
    enum class Layout
    {
        marks,    // two or more visible providers
        groups,   // one row per provider group of the running tasks
        provider, // the resident provider
        brand     // the product
    };

    struct Mark
    {
        QString provider;
        QString name;
        QString toolTip;
        int count = 0;

        friend bool operator==(const Mark&, const Mark&) = default;
    };

    // How many provider marks the strip shows before "+n".
    static constexpr qsizetype markLimit = 5;

    Layout layout = Layout::brand;
    // The marks of the first five visible providers, or the provider groups.
    QList<Mark> marks;
    // "+n" past five visible providers, else empty.
    QString overflowText;
    QString providerID;
    QString providerName;
    bool indicatorActive = false;
    bool needsAttention = false;
    // The recovery warning, or the count (or "example") text.
    QString statusText;
    QString toolTip;
    QString accessibility;
    double height = 36;

    // `hoverQuotaTitle` is the preview's quota summary, spoken in the preview without a task.
    static ResidentStrip make(const CompactPanelContent& content, const QString& hoverQuotaTitle = {});
};

} // namespace ferrolune
