#pragma once

#include "app/store/LuneUIConfiguration.h"

#include <QObject>

namespace ferrolune {

// The application settings object as the store sees it; the settings model implements it.
class LuneAppSettingsInterface : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~LuneAppSettingsInterface() override = default;
    Q_DISABLE_COPY_MOVE(LuneAppSettingsInterface)

    // The current configuration.
    [[nodiscard]] virtual LuneUIConfiguration value() const = 0;
    // The feature page the workbench shows instead of its main page; none returns to it.
    virtual void setFeatureRoute(std::optional<LuneFeature> feature) = 0;

Q_SIGNALS:
    // Emitted after value() changed.
    void changed();
};

} // namespace ferrolune
