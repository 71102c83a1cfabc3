#pragma once

#include <QString>
#include <optional>

namespace ferrolune {

// A click on a notification's default action: its identifier and the strings of its user info,
// each absent when the notification did not carry it.
struct LuneNotificationResponse
{
    QString identifier;
    std::optional<QString> kind;
    std::optional<QString> sourceID;
    std::optional<QString> occurrenceID;
};

} // namespace ferrolune
