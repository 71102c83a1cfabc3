#pragma once

#include <array>
#include <span>
#include <string_view>

namespace ferrolune {

// What one number setting of LuneUIConfiguration may hold, which is also what its settings page
// offers: a loaded file keeps the field within its rule, a slider spans the range, and a menu
// lists `offered`.
struct LuneUISettingRule
{
    std::string_view key;
    // Both ends included.
    double lowest = 0;
    double highest = 0;
    // The menu's values, in its order; none for a slider.
    std::span<const double> offered = {};
    // Nothing but the offered values may be held.
    bool offeredOnly = false;

    constexpr bool keeps(double value) const
    {
        if (!offeredOnly)
            return value >= lowest && value <= highest;
        for (const double choice : offered) {
            if (value == choice)
                return true;
        }
        return false;
    }
};

namespace luneUIMenus {
inline constexpr std::array<double, 5> sessionLimit{25, 50, 100, 250, 500};
inline constexpr std::array<double, 4> messageLimit{1000, 5000, 20000, 100000};
inline constexpr std::array<double, 5> refreshSeconds{30, 60, 120, 300, 600};
// Hide at once, after an hour, after a day, never.
inline constexpr std::array<double, 4> finishedRetention{0, 3600, 86400, -1};
} // namespace luneUIMenus

inline constexpr std::array luneUISettingRules{
    LuneUISettingRule{"sessionLimit", 10, 500, luneUIMenus::sessionLimit},
    LuneUISettingRule{"messageLimit", 1000, 100000, luneUIMenus::messageLimit},
    LuneUISettingRule{"refreshSeconds", 30, 600, luneUIMenus::refreshSeconds},
    LuneUISettingRule{"finishedRetention", -1, 86400, luneUIMenus::finishedRetention, true},
    LuneUISettingRule{"notchWidth", 600, 1100},
    LuneUISettingRule{"hoverWidth", 600, 1000},
    LuneUISettingRule{"residentWidth", 260, 420},
    LuneUISettingRule{"glassDepth", 0, 1},
    LuneUISettingRule{"hoverDelay", 0, 2},
};

// The values "clock" may hold, which its menu offers in this order.
inline constexpr std::array<std::string_view, 3> luneUIClockChoices{"auto", "12", "24"};

// The rule of the setting `key`; nothing for a setting without one.
constexpr const LuneUISettingRule* luneUISettingRule(std::string_view key)
{
    for (const LuneUISettingRule& rule : luneUISettingRules) {
        if (rule.key == key)
            return &rule;
    }
    return nullptr;
}

} // namespace ferrolune
