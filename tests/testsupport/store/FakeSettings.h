#pragma once

#include "app/store/LuneAppSettingsInterface.h"

namespace ferrolune {

// Settings whose value the test sets.
class FakeSettings final : public LuneAppSettingsInterface
{
public:
    LuneUIConfiguration value() const override { return configuration; }

    void setLocalTokenHistory(std::optional<bool> enabled)
    {
        configuration.localTokenHistory = enabled;
        Q_EMIT changed();
    }

    LuneUIConfiguration configuration;
};

} // namespace ferrolune
