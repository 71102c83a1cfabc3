#pragma once

#include "app/panel/CompactPanelContent.h"
#include "app/store/LuneUIConfiguration.h"
#include "hooksupport/EnumNames.h"

#include <QString>
#include <functional>

namespace ferrolune {

// Which view the opened panel's content area shows, and the texts of a provider's detail.
struct PanelPages
{
    // In the order the first match wins.
    enum class Kind
    {
        provider,
        concurrent,
        focused,
        sessions,
        usage,
        continuity
    };

    struct ProviderDetail
    {
        QString provider;
        QString name;
        QString statusText;
        bool showsQuota = false;
        QString quotaText;
        // "Read manually at …" below a known balance, else empty.
        QString balanceText;
        bool showsHarnessBalance = false;
        bool harnessBalanceEnabled = false;
        // The session "View conversation" opens; empty without one.
        QString sessionID;

        friend bool operator==(const ProviderDetail&, const ProviderDetail&) = default;
    };

    Kind kind = Kind::sessions;
    ProviderDetail detail;
    // The tasks of the concurrent cards or the sessions list.
    QStringList taskIDs;
    QString focusedTaskID;
    QString emptyText;

    // `dateTimeText` renders the balance's read time as the settings' date texts do.
    static PanelPages make(const CompactPanelContent& content, const LuneUIConfiguration& ui,
                           const std::function<QString(Instant)>& dateTimeText);
    static Kind kindOf(const CompactPanelContent& content);

    friend bool operator==(const PanelPages&, const PanelPages&) = default;
};

template <> struct EnumNames<PanelPages::Kind>
{
    static constexpr std::array<std::string_view, 6> names{"provider", "concurrent", "focused",
                                                           "sessions", "usage",      "continuity"};
};

} // namespace ferrolune
