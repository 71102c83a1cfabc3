#pragma once

#include "app/panel/CompactPanelContent.h"
#include "app/store/LuneUIConfiguration.h"
#include "hooksupport/EnumNames.h"

#include <QString>

namespace ferrolune {

// The hover preview's card and the quota summary the panel shares: what the card shows at one
// evaluation of the content.
struct HoverPreview
{
    enum class Kind
    {
        providers, // two or more agents busy: a row each, three at most
        task,      // one agent busy: the primary task's overview
        idle       // nothing running
    };

    struct ProviderRow
    {
        QString provider;
        QString name;
        QString countText;
        // The agent's first running task.
        QString title;

        friend bool operator==(const ProviderRow&, const ProviderRow&) = default;
    };

    static constexpr qsizetype providerRowLimit = 3;

    Kind kind = Kind::idle;
    QList<ProviderRow> rows;
    QString taskID;
    QString statusText;
    QString quotaTitle;

    static HoverPreview make(const CompactPanelContent& content, const LuneUIConfiguration& ui);

    // Quota shows in the panel: the usage feature is on and the header asks for it.
    static bool quotaShown(const LuneUIConfiguration& ui);
    // The usage snapshot of the provider in focus; none while quota is off or examples are shown.
    static std::optional<UsageSnapshot> currentQuota(const CompactPanelContent& content,
                                                     const LuneUIConfiguration& ui);
    // The one-line quota summary.
    static QString hoverQuotaTitle(const CompactPanelContent& content, const LuneUIConfiguration& ui);

    friend bool operator==(const HoverPreview&, const HoverPreview&) = default;
};

template <> struct EnumNames<HoverPreview::Kind>
{
    static constexpr std::array<std::string_view, 3> names{"providers", "task", "idle"};
};

} // namespace ferrolune
