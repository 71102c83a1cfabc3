#pragma once

#include <QString>

namespace ferrolune {

// The tray icon, present while the tray entry is enabled.
class StatusItemInterface
{
public:
    virtual ~StatusItemInterface() = default;

    // Creates the icon once; a later call while it exists does nothing.
    virtual void configure() = 0;
    virtual void remove() = 0;
    [[nodiscard]] virtual bool exists() const = 0;
    // False when no tray host takes icons; the workbench then says so in place.
    [[nodiscard]] virtual bool hostAvailable() const = 0;
    virtual void relabel(const QString& toolTip, const QString& accessibleName) = 0;

protected:
    StatusItemInterface() = default;
    StatusItemInterface(const StatusItemInterface&) = default;
    StatusItemInterface& operator=(const StatusItemInterface&) = default;
};

} // namespace ferrolune
