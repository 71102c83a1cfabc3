#pragma once

#include "app/panel/PanelStoreState.h"
#include "hooksupport/EnumNames.h"

#include <QString>

namespace ferrolune {

// The panel's short inbox: three rows at most, records whose reminder is due before idle projects.
struct ContinuityList
{
    enum class Header
    {
        none,
        storageError,
        empty
    };

    enum class Footer
    {
        none,
        dueRecords,
        idleProjects
    };

    struct Row
    {
        QString id;
        bool isRecord = false;
        QString title;
        QString detail;
        // The relative time of a record's progress, or the idle days of a project.
        QString trailing;

        friend bool operator==(const Row&, const Row&) = default;
    };

    static constexpr qsizetype rowLimit = 3;

    Header header = Header::empty;
    QList<Row> rows;
    Footer footer = Footer::none;
    QString footerText;
    // The record the footer opens.
    QString firstDueID;

    // `relativeTime` renders a record's last progress as seen at `now`.
    static ContinuityList make(const PanelStoreState& store, Instant now,
                               const std::function<QString(Instant, Instant)>& relativeTime);
    // Whole days from `idleSince` to `now`, never below 0.
    static qint64 idleDays(Instant idleSince, Instant now);

    friend bool operator==(const ContinuityList&, const ContinuityList&) = default;
};

template <> struct EnumNames<ContinuityList::Header>
{
    static constexpr std::array<std::string_view, 3> names{"none", "storageError", "empty"};
};

} // namespace ferrolune
