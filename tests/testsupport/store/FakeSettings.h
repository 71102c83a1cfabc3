#pragma once

#include "app/store/LuneAppSettingsInterface.h"

namespace ferrolune {

// Settings whose value the test sets.
class FakeSettings final : public LuneAppSettingsInterface
{
public:
    LuneUIConfiguration value() const override { return configuration; }
    void setFeatureRoute(std::optional<LuneFeature> feature) override { featureRoute = feature; }

    void setLocalTokenHistory(std::optional<bool> enabled)
    {
        configuration.localTokenHistory = enabled;
        Q_EMIT changed();
    }

    LuneUIConfiguration configuration;
    std::optional<LuneFeature> featureRoute;
};

} // namespace ferrolune
