#pragma once

#include "app/store/LuneFeature.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <cstdint>
#include <optional>
#include <set>

namespace ferrolune {

// Every preference of the application's own interface, as kept in app-settings.json; the
// store reads it through LuneAppSettingsInterface, the settings model in app/design owns it.
// A field with its default here and its key in `fields` is a setting.
struct LuneUIConfiguration
{
    std::int64_t version = 1;
    std::optional<bool> onboardingCompleted;
    std::set<LuneFeature> enabled{allLuneFeatures.begin(), allLuneFeatures.end()};
    QString clock = QStringLiteral("auto");
    std::int64_t sessionLimit = 100;
    std::int64_t messageLimit = 20000;
    double refreshSeconds = 60;
    double finishedRetention = 86400;
    bool notchEnabled = true;
    bool menuBarEnabled = true;
    double notchWidth = 760;
    double hoverWidth = 720;
    double residentWidth = 292;
    bool hoverEnabled = true;
    double hoverDelay = 0.25;
    bool animations = true;
    bool showModels = true;
    bool showResources = true;
    std::optional<bool> localTokenHistory;
    double glassDepth = 0.32;
    QString displayID = QStringLiteral("automatic");
    bool quotaInHeader = true;
    bool quotaRemaining = true;
    bool quotaCountdown = true;
    std::uint32_t shortcutKey = 49;
    std::uint32_t shortcutModifiers = 6144;
    QString shortcutLabel = QStringLiteral("Ctrl+Alt+Space");

    friend bool operator==(const LuneUIConfiguration&, const LuneUIConfiguration&) = default;

    // Every key of the file with its field, in the order they are written; encoding, decoding
    // and the views' access go through this list. A std::optional field's key is left out while
    // it holds nothing; every other key must be there.
    template <typename Visit, typename Self> static void fields(Visit& field, Self& self)
    {
        field("version", self.version);
        field("onboardingCompleted", self.onboardingCompleted);
        field("enabled", self.enabled);
        field("clock", self.clock);
        field("sessionLimit", self.sessionLimit);
        field("messageLimit", self.messageLimit);
        field("refreshSeconds", self.refreshSeconds);
        field("finishedRetention", self.finishedRetention);
        field("notchEnabled", self.notchEnabled);
        field("menuBarEnabled", self.menuBarEnabled);
        field("notchWidth", self.notchWidth);
        field("hoverWidth", self.hoverWidth);
        field("residentWidth", self.residentWidth);
        field("hoverEnabled", self.hoverEnabled);
        field("hoverDelay", self.hoverDelay);
        field("animations", self.animations);
        field("showModels", self.showModels);
        field("showResources", self.showResources);
        field("localTokenHistory", self.localTokenHistory);
        field("glassDepth", self.glassDepth);
        field("displayID", self.displayID);
        field("quotaInHeader", self.quotaInHeader);
        field("quotaRemaining", self.quotaRemaining);
        field("quotaCountdown", self.quotaCountdown);
        field("shortcutKey", self.shortcutKey);
        field("shortcutModifiers", self.shortcutModifiers);
        field("shortcutLabel", self.shortcutLabel);
    }

    // Compact JSON, keys in the table's order, absent optionals left out, numbers in shortest form.
    QByteArray encoded() const;
    // Nothing when the bytes are not a JSON object of the right keys and types.
    static std::optional<LuneUIConfiguration> decode(const QByteArray& bytes);

    // The JSON keys and their values, for views.
    QVariantMap toVariantMap() const;
    // This configuration with the field of JSON key `key` set; nothing for an unknown key or a
    // value of the wrong type.
    std::optional<LuneUIConfiguration> withField(const QString& key, const QVariant& value) const;

    // At least one way into the application stays: the top panel or the tray icon.
    bool keepsAnEntryPoint() const { return notchEnabled || menuBarEnabled; }
    // What a stored configuration must keep: each setting's rule (LuneUISettingRule.h), the clock's
    // choices and the entry point.
    bool passesLoadChecks() const;
};

} // namespace ferrolune
