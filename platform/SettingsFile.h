#pragma once

#include <QSettings>
#include <memory>

namespace ferrolune {

// The preferences Qt keeps for Ferrolune (the interface language, the appearance, the workbench's
// frame, whether the dsh connection is restored), all in one file under Ferrolune's own name:
// $XDG_CONFIG_HOME/Ferrolune/Ferrolune.conf. QSettings() would name an organisation the
// application never set ("Unknown Organization").
class SettingsFile final
{
public:
    SettingsFile() = delete;

    // Opens the file; the first opening in a process moves in what an earlier build kept under
    // the unnamed organisation, where the file holds no value of its own for it.
    static std::unique_ptr<QSettings> open();
};

} // namespace ferrolune
